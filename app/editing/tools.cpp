// Tool switching.
#include "editing/tools.h"

#include "editing/undolist.h"

ToolSwitch::ToolSwitch() : current_(&NoTool), previous_(&NoTool) {}

void ToolSwitch::SelectTool(P_icon& tool, bool eraseFirst) {
  CloseUndoList();
  suspendDepth_ = 0;
  if ((tool.kindFlags & 3) == 0) previous_ = &tool;
  if (eraseFirst) current_->EraseFeedback();
  P_icon* const old = current_;
  old->Deactivate(&tool);
  current_ = &tool;
  ToolPhase = 0;
  tool.Activate();
}

void ToolSwitch::SuspendTool() {
  if (suspendDepth_ < 0) return;
  --suspendDepth_;
  current_->EraseFeedback();
  current_->Deactivate(nullptr);
  suspended_ = current_;
  current_ = &NoTool;
  ToolPhase = 0;
}

void ToolSwitch::ResumeTool() {
  // Only a suspended tool comes back, and only once.
  if (suspendDepth_ >= 0 || suspended_ == nullptr) return;
  ++suspendDepth_;
  current_ = suspended_;
  current_->Activate();
}
