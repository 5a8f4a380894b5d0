// Tools: what an image window does with the mouse. The root tool class with its settings
// and operations, the one switch that makes a tool current, remembers the tool to return
// to and puts the current tool aside while a command works on the image, the feedback
// refresh around the mouse position, and the rectangle a stroke changed.
#pragma once

#include <QString>
#include <climits>
#include <cstdint>

class UDBuffer;

// A press or release of a click sequence, in image pixels.
struct ToolClick {
  int32_t x = 0, y = 0;
  bool rightButton = false;
};

class P_icon {
 public:
  virtual ~P_icon() = default;

  int16_t kindFlags = 0;  // bit 0: returns to the previous tool; bits 0, 1: never the previous
                          // tool; bit 2: function tool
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
  // A current colour changed: true when the tool has shown it itself (a preview drawn
  // again); otherwise its feedback is refreshed.
  virtual bool ShowColorChange() { return false; }
  // The tool takes typed text while it is current (the effect and text tools): the image
  // window then leaves the clipboard keys to that input.
  virtual bool TakesText() const { return false; }
};

// A tool run once by SelectTool: its Activate does the whole work.
class P_func : public P_icon {
 public:
  P_func() { kindFlags = 4; }
};

// displayName := the translation of key.
void SetDisplayName(P_icon& tool, const QString& key);

// What the tools ask of the windows around them. Every operation does nothing by default,
// so that a switch without windows (tests, a program without image windows) still works.
class ToolHost {
 public:
  virtual ~ToolHost() = default;
  virtual void CloseUndoList() {}
  // Takes the current document's newest undo step back without keeping a redo step.
  virtual void UndoStep() {}
  // Status panel of the current image window.
  virtual void SetStatusText(int /*panel*/, const QString& /*text*/) {}
  virtual void SetHelpContext(int /*context*/) {}
  // The cursor of every image window's view, or of the current one only.
  virtual void SetViewCursors(int /*cursorId*/, bool /*allWindows*/) {}
  virtual void FitToToolbars() {}
  // A press starts a click sequence of tool: the selection goes first when the tool asks
  // for it, and a whole-image undo step is recorded for a tool that pushes one. False
  // when that step could not be recorded: the press is abandoned.
  virtual bool StartSequence(P_icon& /*tool*/) { return true; }
  // The current document; null without image windows.
  virtual UDBuffer* Document() { return nullptr; }
  // Drawing (background false) or background colour, 0x00RRGGBB.
  virtual uint32_t Color(bool /*background*/) { return 0; }
  virtual void SetColor(bool /*background*/, uint32_t /*rgb*/) {}
  // The current document's pixels or name changed: repaint the view, renew the caption.
  virtual void ImageChanged() {}
  // The view showing doc repaints the image rectangle from (x1, y1) to (x2, y2), corners
  // in any order, with a margin of one view pixel.
  virtual void InvalidateImageRect(UDBuffer& /*doc*/, int32_t /*x1*/, int32_t /*y1*/,
                                   int32_t /*x2*/, int32_t /*y2*/) {}
};

// The pixels a stroke or command changed, inclusive; empty until extended.
struct DirtyRect {
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  bool Empty() const { return minX > maxX || minY > maxY; }
};

class ToolSwitch {
 public:
  ToolSwitch() = default;
  explicit ToolSwitch(ToolHost& host) : host_(&host) {}
  ToolSwitch(const ToolSwitch&) = delete;
  ToolSwitch& operator=(const ToolSwitch&) = delete;

  ToolHost& Host() { return *host_; }
  P_icon* CurrentTool() const { return current_; }
  P_icon* PreviousTool() const { return previous_; }
  bool Suspended() const { return suspendDepth_ < 0; }

  // Deactivates the current tool and activates tool; a tool that neither returns to the
  // previous one nor is excluded from it becomes the previous tool. A function tool does
  // its work and the tool current before it is selected again; it is refused while a
  // click sequence is under way. Selecting during a suspension ends it: the new tool
  // replaces the one put aside. A selection from inside a tool's Deactivate is ignored.
  void SelectTool(P_icon& tool, bool eraseFirst);
  void SelectPreviousTool(bool eraseFirst) { SelectTool(*previous_, eraseFirst); }
  // Puts the current tool aside (NoTool becomes current) and brings it back; no nesting:
  // a second suspension does nothing, and only an open suspension is resumed.
  void SuspendTool();
  void ResumeTool();

  // The feedback of the current tool at the mouse position (image pixels).
  void DrawToolFeedback();
  void EraseToolFeedback();
  // Shows the tool's name; during a held press of a sequence under way nothing more.
  void UpdateToolFeedback(bool erase, bool draw);
  // A current colour changed: the current tool shows it.
  void ApplyColorToTool();
  // Advances the click sequence after a press or release.
  void NextToolClick();

  void ResetDirtyRect() { Dirty = DirtyRect(); }
  void ExtendDirtyRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  int32_t ToolPhase = 0;  // 0: no click sequence under way
  bool ButtonDown = false;
  int32_t MouseImageX = -32768, MouseImageY = -1;  // -32768: no position
  bool MouseOutside = true;
  int32_t LastDrawnX = 0, LastDrawnY = 0;
  DirtyRect Dirty;
  P_icon NoTool;  // current while a tool is suspended and before the first selection

 private:
  void Deactivate(P_icon& tool, P_icon* next);

  ToolHost quiet_;
  ToolHost* host_ = &quiet_;
  P_icon* current_ = &NoTool;
  P_icon* previous_ = &NoTool;
  P_icon* suspended_ = nullptr;
  int32_t suspendDepth_ = 0;
  bool deactivating_ = false;
};
