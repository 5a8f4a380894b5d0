// What a filter run shows the user while it works: the Cancel button and the progress bar
// of the current image window. A small interface, so that the run command does not
// depend on how the program's progress protocol is built.
#pragma once

#include <cstdint>

class ProgressProtocol;
struct ImageWorkspace;

class FilterRunFeedback {
 public:
  virtual ~FilterRunFeedback() = default;
  // The run starts: the program takes no input but Cancel, and Cancel is armed (bar and
  // button stay hidden until the filter polls or reports).
  virtual void Begin() = 0;
  // The filter polls: shows Cancel, lets pending events through; true once the user
  // pressed Cancel during this run.
  virtual bool AbortRequested() = 0;
  virtual void Progress(int32_t done, int32_t total) = 0;
  virtual void End() = 0;
};

// Feedback through the program's progress protocol, the one long operations share: it
// makes the program busy (windows refuse to close, input reaches only Cancel), and the
// image window's Cancel button stops whichever operation runs.
class ProgressFeedback : public FilterRunFeedback {
 public:
  ProgressFeedback(ProgressProtocol& progress, const ImageWorkspace& workspace)
      : progress_(progress), workspace_(workspace) {}

  void Begin() override;
  bool AbortRequested() override;
  void Progress(int32_t done, int32_t total) override;
  void End() override;

 private:
  ProgressProtocol& progress_;
  const ImageWorkspace& workspace_;
};
