#include "shell/afterfirstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

// Watches the application's paint events until one reaches the window, then posts itself
// an event of low priority (behind the events the paint left queued) that does the work.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QWidget& window, std::function<void()> work)
      : QObject(&window), window_(window), work_(std::move(work)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == &window_) {
      QCoreApplication::instance()->removeEventFilter(this);
      QCoreApplication::postEvent(this, new QEvent(kRunEvent), Qt::LowEventPriority);
    }
    return false;
  }

  bool event(QEvent* event) override {
    if (event->type() != kRunEvent) return QObject::event(event);
    const std::function<void()> work = std::move(work_);
    deleteLater();
    work();
    return true;
  }

 private:
  static constexpr QEvent::Type kRunEvent = QEvent::User;
  QWidget& window_;
  std::function<void()> work_;
};

}  // namespace

void RunAfterFirstPaint(QWidget& window, std::function<void()> work) {
  new FirstPaintWatch(window, std::move(work));
}
