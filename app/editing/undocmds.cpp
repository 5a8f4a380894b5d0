// Undo and Redo commands, button hints and the drop-down list.
#include "editing/undocmds.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "editing/undofrm.h"
#include "editing/undolist.h"
#include "shell/appglobals.h"
#include "shell/imagewindow.h"
#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/p_udbuf.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// Takes undo and redo steps on the active document and runs the two buttons that offer them. A
// button or menu command and the drop-down list both end in RunUndoSteps, which suspends the
// current tool, takes the steps and resumes the tool. An event filter on the buttons renews their
// hints and remembers which one was pressed, because both share one drop-down menu.
const UndoEntry* NewestStep(bool redo) {
  if (Workspace().ImgForms.isEmpty() || Workspace().ActiveBuffer == nullptr) return nullptr;
  return HistoryOf(*Workspace().ActiveBuffer).Newest(redo);
}

// Keeps the buttons' hints current and notes which button opened the drop-down.
class UndoButtonWatch : public QObject {
 public:
  UndoButtonWatch(TMainForm& form) : QObject(&form), redoButton_(form.RedoBtn) {}
  bool redoPopup = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool redo = watched == redoButton_;
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::ToolTip:
        // Renewed just before the button itself handles the event, so a tooltip about to appear
        // already names the newest step.
        static_cast<QToolButton*>(watched)->setToolTip(UndoButtonHint(redo));
        break;
      case QEvent::MouseButtonPress:
        // The press comes before the menu opens, so the value is ready when aboutToShow fires.
        redoPopup = redo;
        break;
      default:
        break;
    }
    // False lets the button handle the event as usual.
    return false;
  }

 private:
  const QObject* redoButton_;  // compared only: events may come while the form goes
};

}  // namespace

void RunUndoSteps(bool redo, int count) {
  if (ToolBusy()) return;
  Units().Call<op::SuspendTool>();
  // ActiveBuffer is read again on every pass and the loop ends if it has become null. It leaves by
  // break, not return, so the tool suspended above is resumed.
  for (int i = 0; i < count && Workspace().ActiveBuffer != nullptr; ++i) {
    const UndoEntry* before = HistoryOf(*Workspace().ActiveBuffer).Newest(redo);
    if (redo)
      RedoStep(*Workspace().ActiveBuffer);
    else
      UndoStep(*Workspace().ActiveBuffer, true);
    // A step that could not be taken leaves its entry in place.
    if (HistoryOf(*Workspace().ActiveBuffer).Newest(redo) == before) break;
  }
  if (Workspace().ImageForm != nullptr) Workspace().ImageForm->UpdateCaption();
  Units().Call<op::ResumeTool>();
}

void Undo1Click() {
  if (ToolBusy()) return;
  CloseUndoList();
  RunUndoSteps(false, 1);
}

void Redo1Click() {
  if (ToolBusy()) return;
  CloseUndoList();
  RunUndoSteps(true, 1);
}

QString UndoButtonHint(bool redo) {
  QString hint = redo ? Translate(QStringLiteral("Redo")) : Translate(QStringLiteral("Undo"));
  if (const UndoEntry* step = NewestStep(redo))
    hint += QLatin1Char(' ') + Translate(step->actionKey);
  return hint;
}

void DummyPopupPopup(bool redo) {
  if (NewestStep(redo) == nullptr) return;
  CloseUndoList();
  auto* form = new TUndoForm(*Workspace().ActiveBuffer, redo, RunUndoSteps);
  QRect area = WorkArea;
  // The cursor position is in screen coordinates, so the work area's corner is converted to them
  // too; its size stays.
  if (MainForm != nullptr)
    area.moveTopLeft(MainForm->WorkspaceWidget()->mapToGlobal(WorkArea.topLeft()));
  form->move(UndoListPosition(QCursor::pos(), form->size(), area));
  form->show();
}

void InstallUndoCommands(TMainForm& form) {
  Units().Command(Cmd::Undo1, Undo1Click);
  Units().Command(Cmd::Redo1, Redo1Click);
  Units().Provide<op::CloseUndoList>(CloseUndoList);
  auto* watch = new UndoButtonWatch(form);
  for (QToolButton* button : {form.UndoBtn, form.RedoBtn}) {
    // Without tracking, moves would arrive only while a mouse button is held.
    button->setMouseTracking(true);
    button->installEventFilter(watch);
  }
  // The buttons' menu stays empty: it only signals the drop-down, which opens once the
  // menu is gone.
  QMenu* popup = form.DummyPopup;
  QObject::connect(popup, &QMenu::aboutToShow, popup, [popup, watch] {
    // A zero timer runs once control is back in the event loop, after the menu has finished
    // opening.
    QTimer::singleShot(0, popup, [popup, watch] {
      popup->hide();
      DummyPopupPopup(watch->redoPopup);
    });
  });
}
