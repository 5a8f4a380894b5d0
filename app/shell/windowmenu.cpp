/*
 * Builds the Window menu's list of open image windows and moves between them. Each list entry
 * carries its window's index in ImgForms, and the menu entries, the previous and next commands and
 * the cascade all activate a window by that index. The index and position arithmetic sits in free
 * functions that touch no window.
 */
#include "shell/windowmenu.h"

#include <QMenu>

#include "shell/appglobals.h"
#include "shell/imagewindow.h"
#include "shell/mainfrm.h"
#include "shell/p_udbuf.h"

QString EscapeMenuText(const QString& text) {
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Numbers below 10 are padded with a space: index 0 gives "[ 1] title", index 9 gives "[10]
// title".
QString WindowItemCaption(int index, const QString& title) {
  const int number = index + 1;
  return QStringLiteral("[%1%2] %3")
      .arg(number < 10 ? QStringLiteral(" ") : QString())
      .arg(number)
      .arg(EscapeMenuText(title));
}

// Wraps at the start: with 3 windows, 0 leads to 2. An index of -1, from a failed lookup, also
// gives the last window.
int PrevWindowIndex(int current, int count) { return current - 1 < 0 ? count - 1 : current - 1; }

int NextWindowIndex(int current, int count) { return current + 1 >= count ? 0 : current + 1; }

// With a work area 800 pixels wide from x = 0, a window may start at x = 704 at most; beyond that
// the cascade restarts at start.
QPoint NextCascadePosition(QPoint position, QPoint start, const QRect& work, int step) {
  position += QPoint(step, step);
  // work.right() is inclusive; the work area's right edge lies one beyond it.
  if (position.x() > work.right() + 1 - 96 || position.y() > work.bottom() + 1 - step) return start;
  return position;
}

void TMainForm::WindowMenuClick() {
  for (QAction* item : windowItems_) delete item;
  windowItems_.clear();
  // Taken after the old entries are deleted, which also removes them from the menu, so this is the
  // first lasting item and new entries go above it in order.
  QAction* first = Window1->actions().value(0);
  for (int i = 0; i < ImgForms.size(); ++i) {
    auto* item = new QAction(WindowItemCaption(i, DocumentTitle(ImgForms[i]->Document())), Window1);
    item->setObjectName(QStringLiteral("N%1").arg(i + 1));
    item->setCheckable(true);
    item->setChecked(ImgForms[i] == ImageForm);
    item->setProperty("Tag", i);
    connect(item, &QAction::triggered, this, [this, item] { ActivateImageWindow(item->property("Tag").toInt()); });
    Window1->insertAction(first, item);
    windowItems_.append(item);
  }
}

void TMainForm::PrevImage1Click() {
  if (!ImgForms.isEmpty()) ActivateImageWindow(PrevWindowIndex(static_cast<int>(ImgForms.indexOf(ImageForm)), static_cast<int>(ImgForms.size())));
}

void TMainForm::NextImage1Click() {
  if (!ImgForms.isEmpty()) ActivateImageWindow(NextWindowIndex(static_cast<int>(ImgForms.indexOf(ImageForm)), static_cast<int>(ImgForms.size())));
}

void TMainForm::Cascade1Click() {
  ImageWindow* const formerlyCurrent = ImageForm;
  const QPoint start = WorkArea.topLeft();
  QPoint position = start;
  // A copy, so the loop does not depend on ImgForms staying unchanged while windows are activated.
  const QList<ImageWindow*> windows = ImgForms;
  for (ImageWindow* window : windows) {
    if (window->IsMinimized() || window == formerlyCurrent) continue;
    window->move(position);
    ActivateImageWindow(static_cast<int>(ImgForms.indexOf(window)));
    position = NextCascadePosition(position, start, WorkArea, CascadeStep);
  }
  // The formerly current window comes last, so it stays current and takes the final cascade
  // position.
  if (formerlyCurrent) {
    ActivateImageWindow(static_cast<int>(ImgForms.indexOf(formerlyCurrent)));
    formerlyCurrent->move(position);
  }
}

void TMainForm::FitToImage1Click() {
  if (ImageForm) ImageForm->FitWindowToImage();
}
