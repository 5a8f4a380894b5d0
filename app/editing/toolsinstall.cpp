// The tools unit and its host in the shell's windows.
#include "editing/toolsinstall.h"

#include <QObject>
#include <QPointer>
#include <Qt>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "colours/colourops.h"
#include "colours/swatches.h"
#include "comps/tbuffer.h"
#include "document/selection.h"
#include "editing/cleartool.h"
#include "editing/pickertool.h"
#include "editing/toolinput.h"
#include "editing/tools.h"
#include "help/helpinstall.h"
#include "shell/cursors.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "undo/undolist.h"
#include "window/imagefrm.h"
#include "window/imagefrminput.h"
#include "window/mainfrm.h"

namespace {

// Connects the tool switch to the real windows and publishes it as operations. The shell calls an
// operation with plain integers, its handler turns them into a call on the ToolSwitch or
// ToolInput, and whatever the tools need from the windows comes back through ShellToolHost. A
// ToolsUnit holds host, switch, input and the two tools together, and belongs to the main form, so
// they live and die as one.
class ShellToolHost : public ToolHost {
 public:
  ShellToolHost(Program& program, TMainForm& form) : program_(program), form_(form) {}

  void CloseUndoList() override { ::CloseUndoList(program_); }
  void UndoStep() override {
    // The leading :: reaches the free function; the bare name would find this member instead.
    // Without a document only the repaint request remains.
    if (UDBuffer* doc = Document()) ::UndoStep(*doc, false);
    ImageChanged();
  }
  void SetStatusText(int panel, const QString& text) override {
    if (TImageForm* window = CurrentImageForm(program_.workspace))
      window->SetPanelText(panel, text);
  }
  void SetHelpContext(int context) override { form_.setProperty("HelpContext", context); }
  void SetViewCursors(int cursorId, bool allWindows) override {
    for (ImageWindow* window : program_.workspace.ImgForms) {
      // Windows in the list that are not a TImageForm give null here and are skipped.
      auto* form = qobject_cast<TImageForm*>(window);
      if (form && (allWindows || window == program_.workspace.ImageForm))
        form->ShowBuf->setCursor(ProgramCursor(cursorId));
    }
  }
  void FitToToolbars() override { form_.FitToToolbars(); }
  UDBuffer* Document() override {
    // The window list is asked first, so without windows the answer is null whatever ActiveBuffer
    // holds.
    return program_.workspace.ImgForms.isEmpty() ? nullptr : program_.workspace.ActiveBuffer;
  }
  uint32_t Color(bool background) override { return CurrentColor(program_.settings, background); }
  void SetColor(bool background, uint32_t rgb) override {
    SetCurrentColor(program_, background, rgb);
  }
  void ImageChanged() override {
    if (TImageForm* window = CurrentImageForm(program_.workspace)) {
      window->ShowBuf->update();
      window->UpdateCaption();
    }
  }
  void InvalidateImageRect(UDBuffer& doc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    ::InvalidateImageRect(program_.workspace, doc, x1, y1, x2, y2);
  }
  // The selection goes before the undo step is recorded, and the redo steps go last. A press
  // abandoned because PushUndo failed returns before that loop, so it leaves the redo list as it
  // was.
  bool StartSequence(P_icon& tool) override {
    UDBuffer* doc = Document();
    if (doc == nullptr) return false;
    if (tool.deselectsFirst) Deselect(program_.units, *doc, true);
    if (tool.pushesUndo && !PushUndo(*program_.undo, *doc, tool.iconName, nullptr, -1, 0, 0, 0))
      return false;
    while (HistoryOf(*doc).redoList) PopRedoHead(*doc);
    return true;
  }

 private:
  Program& program_;
  TMainForm& form_;
};

// Only differences between two readings mean anything. A steady clock does not jump when the
// system time is set, so a press cannot appear longer or shorter than it was.
int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

class ToolsUnit : public QObject {
 public:
  // The form is the QObject parent and deletes the unit. The picker's callback holds a reference
  // to the settings, so it reads ColorInHex anew at each call and a changed setting counts at
  // once.
  ToolsUnit(Program& program, TMainForm& form)
      : QObject(&form),
        host(program, form),
        tools(host),
        input(tools, SteadyMs),
        picker(tools, [&settings = program.settings] { return settings.ColorInHex; }),
        clear(tools, program) {}

  // The order of these members matters: the switch refers to the host, and the input and both
  // tools refer to the switch. Members are built in this order and destroyed in reverse, so
  // nothing outlives what it refers to.
  ShellToolHost host;
  ToolSwitch tools;
  ToolInput input;
  P_get_col picker;
  P_clear clear;
};

}  // namespace

ToolSwitch& InstallTools(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  // Not deleted here, since the form owns it. The references taken below, and the one returned,
  // are good only while the form lives.
  auto* unit = new ToolsUnit(program, form);
  ToolSwitch& tools = unit->tools;
  ToolInput& input = unit->input;
  units.ProvideWhileAlive<op::SelectDefaultTool>(*unit, [unit] {
    // The picker returns to the previous tool only when it is chosen for a single pick.
    unit->picker.kindFlags = 0;
    unit->picker.pushesUndo = 0;
    unit->tools.SelectTool(unit->picker, true);
  });
  units.ProvideWhileAlive<op::SelectPreviousTool>(
      *unit, [&tools](int eraseFirst) { tools.SelectPreviousTool(eraseFirst != 0); });
  units.ProvideWhileAlive<op::SuspendTool>(*unit, [&tools] { tools.SuspendTool(); });
  units.ProvideWhileAlive<op::ResumeTool>(*unit, [&tools] { tools.ResumeTool(); });
  units.ProvideWhileAlive<op::ApplyColorToTool>(*unit, [&tools] { tools.ApplyColorToTool(); });
  units.ProvideWhileAlive<op::ToolPhase>(*unit,
                                         [&tools] { return static_cast<int>(tools.ToolPhase); });
  units.ProvideWhileAlive<op::ToolMouseDown>(
      *unit, [&input](int button, int modifiers, int x, int y, double zoom) {
        // The modifiers arrive as a bit mask; any nonzero result of the test converts to true.
        input.MouseDown(button == Qt::RightButton, modifiers & Qt::ShiftModifier, x, y, zoom);
      });
  units.ProvideWhileAlive<op::ToolMouseMove>(
      *unit, [&input](int modifiers, int x, int y, double zoom) {
        input.MouseMove(modifiers & Qt::ShiftModifier, x, y, zoom);
      });
  units.ProvideWhileAlive<op::ToolMouseUp>(*unit, [&input] { input.MouseUp(); });
  units.ProvideWhileAlive<op::ToolMouseLeave>(*unit, [&input] { input.MouseLeave(); });
  units.ProvideWhileAlive<op::ToolKeyUp>(*unit, [&input] { input.KeyUp(); });
  units.ProvideWhileAlive<op::PaintToolOverlay>(*unit,
                                                [&tools] { tools.CurrentTool()->PaintOverlay(); });
  units.ProvideWhileAlive<op::ToolTakesText>(*unit,
                                             [&tools] { return tools.CurrentTool()->TakesText(); });
  // The input decides whether a key asks for help and supplies the context; the callback only
  // passes that number on to the ShowHelp operation.
  units.ProvideWhileAlive<op::ToolKeyDown>(*unit, [&input, &units](int key, int modifiers) {
    return input.KeyDown(key, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                         modifiers & Qt::AltModifier,
                         [&units](int context) { units.Call<op::ShowHelp>(context); });
  });
  // Unlike the operations above, this registration names no owner. The QPointer turns null when
  // the unit is destroyed, which makes a late command do nothing.
  units.Command(Cmd::DeleteBtn, [alive = QPointer<ToolsUnit>(unit)] {
    if (alive) alive->tools.SelectTool(alive->clear, true);
  });
  return tools;
}
