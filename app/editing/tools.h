// Tools: what an image window does with the mouse. The root tool class with its settings
// and operations, and the one switch that makes a tool current, remembers the tool to
// return to, and puts the current tool aside while a command works on the image.
#pragma once

#include <QString>
#include <cstdint>

// A click on the image, in image pixels.
struct ToolClick {
  int32_t x = 0, y = 0;
  bool rightButton = false;
};

class P_icon {
 public:
  virtual ~P_icon() = default;

  int16_t kindFlags = 0;  // bit 0: returns to the previous tool; bits 0, 1: never the previous tool; bit 2: function tool
  uint8_t pushesUndo = 0;
  uint8_t deselectsFirst = 1;
  int16_t trackMode = 0;
  int32_t toolHelpContext = 100;
  int32_t clickCount = 2;
  QString iconName;  // also the action key of the undo entries the tool records
  int16_t cursorId = -59;
  QString displayName;

  virtual void DrawFeedback() {}
  virtual void PaintOverlay() {}
  virtual void EraseFeedback() {}
  virtual void Click(const ToolClick&) {}
  virtual void Activate() {}
  // next: the tool that becomes current, or null when the tool is only suspended.
  virtual void Deactivate(P_icon* /*next*/) {}
};

class P_func : public P_icon {
 public:
  P_func() { kindFlags = 4; }
};

class ToolSwitch {
 public:
  ToolSwitch();
  ToolSwitch(const ToolSwitch&) = delete;
  ToolSwitch& operator=(const ToolSwitch&) = delete;

  P_icon* CurrentTool() const { return current_; }
  P_icon* PreviousTool() const { return previous_; }

  // Deactivates the current tool and activates tool; a tool that neither returns to the
  // previous one nor is excluded from it becomes the previous tool.
  void SelectTool(P_icon& tool, bool eraseFirst);
  void SelectPreviousTool(bool eraseFirst) { SelectTool(*previous_, eraseFirst); }
  // Puts the current tool aside (NoTool becomes current) and brings it back; no nesting.
  void SuspendTool();
  void ResumeTool();

  int32_t ToolPhase = 0;  // 0: no click sequence under way
  P_icon NoTool;          // current while a tool is suspended and before the first selection

 private:
  P_icon* current_;
  P_icon* previous_;
  P_icon* suspended_ = nullptr;
  int32_t suspendDepth_ = 0;
};
