// The busy filter.
#include "effects/busyfilter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Swallows user input for the whole application while it is busy. SetBusy installs or removes the
// filter, and eventFilter then lets through what is not input, and input that Allowed accepts for
// its receiver.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

}  // namespace

BusyFilter::BusyFilter(std::function<QList<QWidget*>()> stopWidgets)
    : stopWidgets_(std::move(stopWidgets)) {}

BusyFilter::~BusyFilter() { SetBusy(false); }

void BusyFilter::SetBusy(bool busy) {
  // Setting the same state twice does nothing, so calls do not nest: one SetBusy(false) ends it.
  if (busy == busy_ || !qApp) return;
  busy_ = busy;
  if (busy)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

bool BusyFilter::Allowed(QObject* receiver) const {
  auto* widget = qobject_cast<QWidget*>(receiver);
  // Input reaches widgets through their window first; the widget decides.
  if (widget == nullptr) return !receiver->isWindowType();
  if (qobject_cast<QMessageBox*>(widget->window())) return true;
  for (QWidget* stop : stopWidgets_())
    if (stop != nullptr && (stop == widget || stop->isAncestorOf(widget))) return true;
  return false;
}

bool BusyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (!busy_ || !IsUserInput(event->type())) return false;
  // A close is the exception: it is stopped at the window already, because Allowed refuses window
  // objects.
  if (watched->isWindowType() && event->type() != QEvent::Close) return false;
  if (Allowed(watched)) return false;
  // Swallowing the event alone would leave it accepted, and the window would close.
  if (event->type() == QEvent::Close) event->ignore();
  return true;
}
