// The clear command: fills the whole current image with the background colour as one
// undoable step (repeated clears keep one step) and makes it a new untitled image.
#pragma once

#include <cstdint>

#include "editing/tools.h"

class Program;
class UndoEntry;

class P_clear : public P_func {
 public:
  P_clear(ToolSwitch& tools, Program& program);

  void Activate() override;

 private:
  ToolSwitch& tools_;
  Program& program_;
  // The undo step of the last clear and the change count it left: a document still in
  // that state is already cleared.
  const UndoEntry* clearedStep_ = nullptr;
  int32_t clearedCount_ = 0;
};
