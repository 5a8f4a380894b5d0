// Tool switching, suspension and the feedback refresh.
#include "editing/tools.h"

#include <algorithm>

#include "document/p_udbuf.h"
#include "shell/lang.h"

// Hands the mouse from tool to tool and keeps the current tool's feedback in step with the mouse
// position. A switch deactivates the old tool while it is still current_, then makes the new one
// current, activates it and draws; suspension does the first half and resumption the second, with
// NoTool standing in between. DrawToolFeedback sets MouseOutside and EraseToolFeedback relies on
// it, so an erase belongs before the next draw and before current_ changes. ToolPhase follows the
// click sequence.
void SetDisplayName(P_icon& tool, const QString& key) { tool.displayName = Translate(key); }

void ToolSwitch::Deactivate(P_icon& tool, P_icon* next) {
  // A Deactivate that pumps events must not start another switch half-way through this one.
  deactivating_ = true;
  tool.Deactivate(next);
  deactivating_ = false;
}

void ToolSwitch::SelectTool(P_icon& tool, bool eraseFirst) {
  if (deactivating_) return;
  // Taking back an unfinished sequence after a function tool would undo whatever step is
  // newest, not the sequence.
  if ((tool.kindFlags & 4) && ToolPhase != 0) return;
  P_icon* target = &tool;
  host_->CloseUndoList();
  if (tool.kindFlags & 4) {
    EraseToolFeedback();
    // During a suspension the tool put aside is the one to come back to.
    P_icon* const before = suspendDepth_ < 0 ? suspended_ : current_;
    Deactivate(*current_, &tool);
    suspendDepth_ = 0;
    suspended_ = nullptr;
    current_ = &tool;
    tool.Activate();
    if (current_ != &tool) return;  // the function tool chose the next tool itself
    // The function tool's work is done. Below it is deactivated like any other tool and the
    // interrupted one is activated again, whose feedback was erased before the work and must not
    // be erased twice.
    target = before;
    eraseFirst = false;
  }
  suspendDepth_ = 0;
  suspended_ = nullptr;
  if ((target->kindFlags & 3) == 0 && target != &NoTool) previous_ = target;
  if (eraseFirst) EraseToolFeedback();
  host_->SetStatusText(2, QString());
  // Has to run while current_ and ToolPhase still describe the abandoned sequence; its undo step
  // goes with it.
  if (current_->pushesUndo && ToolPhase != 0) host_->UndoStep();
  Deactivate(*current_, target);
  current_ = target;
  host_->SetHelpContext(target->toolHelpContext);
  ToolPhase = 0;
  target->Activate();
  host_->SetViewCursors(current_->cursorId, true);
  DrawToolFeedback();
  host_->FitToToolbars();
}

void ToolSwitch::SuspendTool() {
  if (suspendDepth_ < 0) return;
  --suspendDepth_;
  EraseToolFeedback();
  Deactivate(*current_, nullptr);
  // No feedback is on screen now, so erasing does nothing until DrawToolFeedback has run again.
  MouseOutside = true;
  suspended_ = current_;
  current_ = &NoTool;
  ToolPhase = 0;
}

void ToolSwitch::ResumeTool() {
  if (suspendDepth_ >= 0) return;
  ++suspendDepth_;
  current_ = suspended_;
  suspended_ = nullptr;
  current_->Activate();
  host_->SetViewCursors(current_->cursorId, false);
  DrawToolFeedback();
}

void ToolSwitch::ApplyColorToTool() {
  if (!current_->ShowColorChange()) UpdateToolFeedback(true, true);
}

void ToolSwitch::DrawToolFeedback() {
  LastDrawnX = MouseImageX;
  LastDrawnY = MouseImageY;
  const UDBuffer* doc = host_->Document();
  MouseOutside = doc == nullptr || LastDrawnX < 0 || LastDrawnY < 0 || LastDrawnX >= doc->Width() ||
                 LastDrawnY >= doc->Height();
  if (!MouseOutside) current_->DrawFeedback();
}

void ToolSwitch::EraseToolFeedback() {
  if (!MouseOutside) current_->EraseFeedback();
}

void ToolSwitch::UpdateToolFeedback(bool erase, bool draw) {
  host_->SetStatusText(3, current_->displayName);
  if (ToolPhase == 1 && ButtonDown) return;
  if (erase) EraseToolFeedback();
  if (draw) DrawToolFeedback();
}

void ToolSwitch::NextToolClick() {
  // With clickCount 2 the first call moves the phase from 0 to 1, and the second ends the sequence
  // at 0 with Dirty empty.
  if (ToolPhase < current_->clickCount - 1) {
    ++ToolPhase;
  } else if (current_->kindFlags & 1) {
    SelectPreviousTool(false);
    return;
  } else {
    ToolPhase = 0;
    ResetDirtyRect();
  }
  UpdateToolFeedback(false, true);
}

void ToolSwitch::ExtendDirtyRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Dirty.minX = std::min(Dirty.minX, x1);
  Dirty.minY = std::min(Dirty.minY, y1);
  Dirty.maxX = std::max(Dirty.maxX, x2);
  Dirty.maxY = std::max(Dirty.maxY, y2);
}
