// Suspends the current tool for the length of a command that shows a modal dialog or
// saves, and resumes it afterwards, also when the command ends early.
#pragma once

#include "shell/unitops.h"
#include "shell/units.h"

class ToolSuspension {
 public:
  explicit ToolSuspension(UnitHub& units) : units_(units) { units_.Call<op::SuspendTool>(); }
  ~ToolSuspension() { units_.Call<op::ResumeTool>(); }
  ToolSuspension(const ToolSuspension&) = delete;
  ToolSuspension& operator=(const ToolSuspension&) = delete;

 private:
  UnitHub& units_;
};
