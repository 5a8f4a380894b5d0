// The image window's mouse and keys as the current tool sees them: view pixels to image
// pixels at the zoom, the click-and-drag protocol of a click sequence, the Shift axis lock,
// and the keys that act on tools.
#pragma once

#include <cstdint>
#include <functional>

class ToolSwitch;

// Image pixel under view pixel v at zoom factor z, truncated toward zero.
int32_t ViewToImage(int32_t v, double z);

class ToolInput {
 public:
  // clock: milliseconds of a steady clock; tells a click from a drag.
  ToolInput(ToolSwitch& tools, std::function<int64_t()> clock);

  // Positions in view pixels; shift: the Shift key is held.
  void MouseDown(bool rightButton, bool shift, int32_t x, int32_t y, double zoom);
  void MouseMove(bool shift, int32_t x, int32_t y, double zoom);
  void MouseUp();
  void MouseLeave();
  // Keys that reach the tools: Esc returns to the previous tool, F1 asks for the tool's
  // help context (help receives it). True when the key was used.
  bool KeyDown(int key, bool shift, bool ctrl, bool alt, const std::function<void(int)>& help);
  void KeyUp() { AxisLock = false; }

  static constexpr int64_t kDragMs = 300;
  static constexpr int32_t kDragDistance = 16;  // image pixels

  int32_t PressX = 0, PressY = 0;
  bool AxisLock = false;
  int32_t LockAxis = -1;  // -1 undecided, 0 vertical (x held), 1 horizontal (y held)
  int32_t LockAnchorX = 0, LockAnchorY = 0;
  int32_t ViewX = -1, ViewY = -1;  // last mouse position in view pixels; -1 = none

 private:
  void ApplyAxisLock(bool shift, int32_t& x, int32_t& y);
  void Locate(bool shift, int32_t x, int32_t y, double zoom);

  ToolSwitch& tools_;
  std::function<int64_t()> clock_;
  int64_t pressedAt_ = 0;
  bool dragTimer_ = false;  // running until the release or until kDragMs have passed
  bool rightButton_ = false;
};
