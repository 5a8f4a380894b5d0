// The colour picker, the default tool: shows the colour under the mouse in the status bar
// and takes it as the drawing colour (left button) or the background colour (right).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "shell/colorreadout.h"
#include "editing/tools.h"

class P_get_col : public P_icon {
 public:
  // hex: whether the readout is in hexadecimal, asked at every readout.
  P_get_col(ToolSwitch& tools, std::function<bool()> hex);

  void Activate() override;
  void DrawFeedback() override;
  void Click(const ToolClick& at) override;

 private:
  // The colour of the current document at (x, y); false outside it or without one.
  bool PixelAt(int32_t x, int32_t y, uint32_t& rgb) const;

  ToolSwitch& tools_;
  std::function<bool()> hex_;
};
