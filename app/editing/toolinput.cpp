// The click-and-drag protocol and the axis lock.
#include "editing/toolinput.h"

#include <Qt>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "editing/tools.h"

// Turns mouse and key events into clicks and feedback for the current tool. Presses and moves
// first pass through Locate, which applies the axis lock and stores the image position that later
// steps read; a release brings no position and uses the last one stored. A press that starts a
// multi-click tool enters phase 3, and the release then either delivers a second click, as a drag,
// or falls back to phase 1 to wait for further presses. KeyDown sets the anchor that the axis lock
// measures from.
int32_t ViewToImage(int32_t v, double z) { return static_cast<int32_t>(std::trunc(v / z)); }

ToolInput::ToolInput(ToolSwitch& tools, std::function<int64_t()> clock)
    : tools_(tools), clock_(std::move(clock)) {}

void ToolInput::ApplyAxisLock(bool shift, int32_t& x, int32_t& y) {
  if (!shift) AxisLock = false;
  if (!AxisLock) {
    LockAxis = -1;
    return;
  }
  // The axis is chosen once and kept until the lock ends. From anchor (100, 100), the point (106,
  // 103) has dx 6 and dy 3, so y is held at 100; at (104, 100) dx is not above 4 and both axes
  // stay free.
  if (LockAxis == -1) {
    const int32_t dx = std::abs(x - LockAnchorX), dy = std::abs(y - LockAnchorY);
    if (dy < dx && dx > 4)
      LockAxis = 1;
    else if (dx < dy && dy > 4)
      LockAxis = 0;
  }
  if (LockAxis == 1) y = LockAnchorY;
  if (LockAxis == 0) x = LockAnchorX;
}

void ToolInput::Locate(bool shift, int32_t x, int32_t y, double zoom) {
  ApplyAxisLock(shift, x, y);
  ViewX = x;
  ViewY = y;
  tools_.MouseImageX = ViewToImage(x, zoom);
  tools_.MouseImageY = ViewToImage(y, zoom);
}

void ToolInput::MouseDown(bool rightButton, bool shift, int32_t x, int32_t y, double zoom) {
  Locate(shift, x, y, zoom);
  rightButton_ = rightButton;
  tools_.ButtonDown = true;
  tools_.EraseToolFeedback();
  P_icon* const tool = tools_.CurrentTool();
  if (tools_.ToolPhase == 0 && !tools_.Host().StartSequence(*tool)) {
    // With ButtonDown cleared, the matching release returns at once.
    tools_.ButtonDown = false;
    return;
  }
  tool->Click({tools_.MouseImageX, tools_.MouseImageY, rightButton});
  // A click that switched tools or moved the phase on has already used this press, so no drag is
  // started.
  if (tools_.CurrentTool() != tool || tools_.ToolPhase != 0) {
    if (tools_.ToolPhase == 1 || tools_.ToolPhase == 2) tools_.NextToolClick();
    return;
  }
  pressedAt_ = clock_();
  dragTimer_ = true;
  PressX = tools_.MouseImageX;
  PressY = tools_.MouseImageY;
  if (tool->clickCount > 1) {
    tools_.ToolPhase = 3;
    tools_.DrawToolFeedback();
  } else if (tool->kindFlags & 1) {
    tools_.SelectPreviousTool(true);
  }
}

void ToolInput::MouseMove(bool shift, int32_t x, int32_t y, double zoom) {
  Locate(shift, x, y, zoom);
  tools_.Host().SetStatusText(1, QString::number(tools_.MouseImageX) + QLatin1Char(',') +
                                     QString::number(tools_.MouseImageY));
  if (tools_.MouseOutside || tools_.MouseImageX != tools_.LastDrawnX ||
      tools_.MouseImageY != tools_.LastDrawnY)
    tools_.UpdateToolFeedback(true, true);
}

void ToolInput::MouseUp() {
  if (!tools_.ButtonDown) return;
  tools_.ButtonDown = false;
  if (tools_.ToolPhase != 3) return;
  if (dragTimer_ && clock_() - pressedAt_ >= kDragMs) dragTimer_ = false;
  // Only a release that is both quick and close to the press on both axes counts as a plain click;
  // a slow or distant one is a drag and clicks again at the release point.
  if (dragTimer_ && std::abs(PressX - tools_.MouseImageX) < kDragDistance &&
      std::abs(PressY - tools_.MouseImageY) < kDragDistance) {
    dragTimer_ = false;
    tools_.EraseToolFeedback();
    tools_.ToolPhase = 1;
    tools_.UpdateToolFeedback(false, true);
    return;
  }
  dragTimer_ = false;
  P_icon* const tool = tools_.CurrentTool();
  tools_.EraseToolFeedback();
  tool->Click({tools_.MouseImageX, tools_.MouseImageY, rightButton_});
  if (tools_.CurrentTool() != tool) return;
  // A phase that the click itself set is left alone.
  if (tools_.ToolPhase == 3) tools_.ToolPhase = 1;
  tools_.NextToolClick();
}

void ToolInput::MouseLeave() {
  ViewX = ViewY = -1;
  tools_.MouseImageX = -32768;
  tools_.MouseImageY = -32768;
  if (tools_.MouseOutside) return;
  tools_.EraseToolFeedback();
  tools_.MouseOutside = true;
  for (int panel = 1; panel <= 3; ++panel) tools_.Host().SetStatusText(panel, QString());
}

bool ToolInput::KeyDown(int key, bool shift, bool ctrl, bool alt,
                        const std::function<void(int)>& help) {
  // Once an axis is chosen, further key presses no longer move the anchor.
  if (shift && !tools_.MouseOutside && LockAxis == -1) {
    AxisLock = true;
    LockAnchorX = ViewX;
    LockAnchorY = ViewY;
  }
  if (ctrl || alt) return false;
  if (key == Qt::Key_F1 && !shift) {
    if (help) help(tools_.CurrentTool()->toolHelpContext);
    return true;
  }
  if (key == Qt::Key_Escape && !shift) {
    tools_.SelectPreviousTool(true);
    return true;
  }
  return false;
}
