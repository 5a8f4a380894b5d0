// Undo and Redo commands, button hints and the drop-down list.
#include "undo/undocmds.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "document/p_udbuf.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "undo/undolist.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

// Runs undo and redo from three entries: commands, button hints and a drop-down list, all acting
// on the active document's history. Commands and list both end in the same stepping loop, which
// suspends the current tool around the steps. Hints and list ask for the newest step first, and
// get null when no image is open. The drop-down learns its direction from the last button pressed,
// noted by an event filter on both buttons.
const UndoEntry* NewestStep(const ImageWorkspace& workspace, bool redo) {
  if (workspace.ImgForms.isEmpty() || workspace.ActiveBuffer == nullptr) return nullptr;
  return HistoryOf(*workspace.ActiveBuffer).Newest(redo);
}

// Keeps the buttons' hints current and notes which button opened the drop-down.
class UndoButtonWatch : public QObject {
 public:
  UndoButtonWatch(const ImageWorkspace& workspace, TMainForm& form)
      : QObject(&form), workspace_(workspace), redoButton_(form.RedoBtn) {}
  bool redoPopup = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool redo = watched == redoButton_;
    switch (event->type()) {
      case QEvent::MouseMove:
      // The hint is set before the button handles the event, so a tool tip shown now already names
      // the current step.
      case QEvent::ToolTip:
        static_cast<QToolButton*>(watched)->setToolTip(UndoButtonHint(workspace_, redo));
        break;
      case QEvent::MouseButtonPress:
        // The menu's signal does not say which button opened it, so the press is noted here
        // beforehand.
        redoPopup = redo;
        break;
      default:
        break;
    }
    // Nothing is swallowed; the buttons still get their presses and tool tips.
    return false;
  }

 private:
  const ImageWorkspace& workspace_;
  const QObject* redoButton_;  // compared only: events may come while the form goes
};

}  // namespace

void RunUndoSteps(Program& program, bool redo, int count) {
  // Left before the tool is suspended, so each suspension below is matched by the resume at the
  // end.
  if (ToolBusy(program.units)) return;
  program.units.Call<op::SuspendTool>();
  // The active document is looked up anew for each step rather than held across them.
  for (int i = 0; i < count && program.workspace.ActiveBuffer != nullptr; ++i) {
    // Kept only to compare pointers after the step; an unchanged newest entry ends the loop, even
    // if count asks for more.
    const UndoEntry* before = HistoryOf(*program.workspace.ActiveBuffer).Newest(redo);
    if (redo)
      RedoStep(*program.workspace.ActiveBuffer);
    else
      UndoStep(*program.workspace.ActiveBuffer, true);
    // A step that could not be taken leaves its entry in place.
    if (HistoryOf(*program.workspace.ActiveBuffer).Newest(redo) == before) break;
  }
  if (program.workspace.ImageForm != nullptr) program.workspace.ImageForm->UpdateCaption();
  program.units.Call<op::ResumeTool>();
}

void Undo1Click(Program& program) {
  // Tested here as well as in RunUndoSteps, so that a busy tool leaves an open list alone.
  if (ToolBusy(program.units)) return;
  CloseUndoList(program);
  RunUndoSteps(program, false, 1);
}

void Redo1Click(Program& program) {
  if (ToolBusy(program.units)) return;
  CloseUndoList(program);
  RunUndoSteps(program, true, 1);
}

QString UndoButtonHint(const ImageWorkspace& workspace, bool redo) {
  QString hint = redo ? Translate(QStringLiteral("Redo")) : Translate(QStringLiteral("Undo"));
  // Without a step the hint stays the bare verb.
  if (const UndoEntry* step = NewestStep(workspace, redo))
    hint += QLatin1Char(' ') + Translate(step->actionKey);
  return hint;
}

void DummyPopupPopup(Program& program, bool redo) {
  // A step found here also proves that ActiveBuffer is set, which the form's construction below
  // relies on.
  if (program.undo == nullptr || NewestStep(program.workspace, redo) == nullptr) return;
  CloseUndoList(program);
  auto* form =
      new TUndoForm(*program.undo, *program.workspace.ActiveBuffer, redo,
                    [&program](bool redo, int count) { RunUndoSteps(program, redo, count); });
  const ImageWorkspace& workspace = program.workspace;
  QRect area = workspace.WorkArea;
  // The cursor position is in screen coordinates, so the work area is moved there too, keeping its
  // size.
  if (workspace.host != nullptr)
    area.moveTopLeft(workspace.host->WorkspaceWidget()->mapToGlobal(area.topLeft()));
  form->move(UndoListPosition(QCursor::pos(), form->size(), area));
  form->show();
}

void InstallUndoCommands(Program& program, TMainForm& form) {
  program.units.Command(Cmd::Undo1, [&program] { Undo1Click(program); });
  program.units.Command(Cmd::Redo1, [&program] { Redo1Click(program); });
  program.units.Provide<op::CloseUndoList>([&program] { CloseUndoList(program); });
  auto* watch = new UndoButtonWatch(program.workspace, form);
  for (QToolButton* button : {form.UndoBtn, form.RedoBtn}) {
    // Without tracking, Qt sends move events only while a mouse button is held, and the hint would
    // not follow hovering.
    button->setMouseTracking(true);
    button->installEventFilter(watch);
  }
  // The buttons' menu stays empty: it only signals the drop-down, which opens once the
  // menu is gone.
  QMenu* popup = form.DummyPopup;
  QObject::connect(popup, &QMenu::aboutToShow, popup, [&program, popup, watch] {
    // The signal comes before the menu is visible, so hiding it must wait for the next turn of the
    // event loop. With popup as context, the call is dropped if the menu is destroyed first.
    QTimer::singleShot(0, popup, [&program, popup, watch] {
      popup->hide();
      DummyPopupPopup(program, watch->redoPopup);
    });
  });
}
