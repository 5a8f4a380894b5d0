// The drop-down list of undo or redo steps.
#include "undo/undolist.h"

#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>
#include <utility>

#include "document/p_udbuf.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "undo/undofrm.h"

// Every step gets a row in the order the history hands it out, so a row's index plus one is the
// number of steps to run. Tag keeps the direction for the later click.
TUndoForm::TUndoForm(UndoStore& store, const UDBuffer& doc, bool redo, StepRunner runSteps)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Tag(redo ? 1 : 0),
      store_(store),
      runSteps_(std::move(runSteps)) {
  setObjectName(QStringLiteral("UndoForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel1"));
  UndoList = new QListWidget(panel);
  UndoList->setObjectName(QStringLiteral("UndoList"));
  UndoList->setFrameShape(QFrame::NoFrame);
  UndoList->setSelectionMode(QAbstractItemView::SingleSelection);
  UndoList->setMouseTracking(true);
  UndoList->setUniformItemSizes(true);
  UndoList->setBackgroundRole(QPalette::Button);
  int rows = 0;
  for (const UndoEntry* entry = HistoryOf(doc).Newest(redo); entry != nullptr;
       entry = entry->next, ++rows) {
    auto* item = new QListWidgetItem(Translate(entry->actionKey), UndoList);
    item->setSizeHint(QSize(167, kItemHeight));
  }
  // Only the height is capped, not the list: 3 steps give 3 * 13 + 10 = 49 pixels, and 20 steps
  // give 8 * 13 + 10 = 114 with the rest reached by scrolling.
  rows = std::min(rows, kMaxRows);
  resize(175, rows * kItemHeight + 10);
  panel->setGeometry(rect());
  UndoList->setGeometry(4, 5, 167, rows * kItemHeight + 2);
  connect(UndoList, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* item) { UndoList->setCurrentItem(item); });
  connect(UndoList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { UndoListClick(UndoList->row(item)); });
  store_.openList = this;
}

TUndoForm::~TUndoForm() {
  // The store may already have let go of this list, or hold a newer one that must stay registered.
  if (store_.openList == this) store_.openList = nullptr;
}

void TUndoForm::MouseTrack(QPoint at) {
  if (QListWidgetItem* item = UndoList->itemAt(at)) UndoList->setCurrentItem(item);
}

void TUndoForm::UndoListClick(int index) {
  // Row -1 stands for no item. While the tool is busy the list stays open and nothing runs.
  if (index < 0 || ToolBusy(store_.units)) return;
  const bool redo = Tag == 1;
  // Closing first takes the popup away before the steps run. WA_DeleteOnClose deletes later, from
  // the event loop, so runSteps_ is still alive on the next line.
  close();
  if (runSteps_) runSteps_(redo, index + 1);
}

void TUndoForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape)
    close();
  else
    QWidget::keyPressEvent(event);
}

void TUndoForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (store_.openList == this) store_.openList = nullptr;
  close();  // a popup hidden by losing the mouse is released like a closed one
}

void CloseUndoList(Program& program) {
  if (program.undo == nullptr || program.undo->openList == nullptr) return;
  QWidget* list = program.undo->openList;
  // Cleared before the close, so that the store no longer points at the list while its hide event
  // and destructor run.
  program.undo->openList = nullptr;
  list->close();
}

QPoint UndoListPosition(QPoint cursor, QSize size, QRect area) {
  // QRect::right() is the last pixel inside, hence the + 1: in an area of x 0 to 1919 a form 175
  // wide starts at 1745 at most.
  return QPoint(std::min(cursor.x(), area.right() + 1 - size.width()),
                std::min(cursor.y(), area.bottom() + 1 - size.height()));
}
