// What the save optimizer offers the save dialog through the unit hub: the optimizer run
// from the dialog's Optimize button, and the settings it answers with.
#pragma once

class QWidget;

namespace op {
// The save dialog's Optimize button: the save optimizer on the active image, modal over
// parent; true when a pane was accepted, whose settings are then in choice (typeIndex is
// the 0-based position among the writable formats; depthCode 24, 16, 15, 8, 4, 1, -8 for
// 8-bit grey, -1 for adaptive).
struct SaveOptimChoice {
  int typeIndex = 0;
  int depthCode = 24;
  bool limitColours = false;
  int colourLimit = 234;
  bool dither = false;
  bool transparency = false;
  bool interlaced = false;
  int quality = 75;
};
struct RunSaveOptimizer {
  using Signature = bool(QWidget* parent, SaveOptimChoice& choice);
};
}  // namespace op
