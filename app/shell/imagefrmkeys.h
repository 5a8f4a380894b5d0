// The keyboard map of the image windows, which holds for the whole main window while an
// image window exists: window choice with Alt and a digit, the keys a focused control of
// the main window keeps, zoom and scrolling, the drawing colour keys, and the keys that
// reach the current tool and the Edit commands. The main window's wheel scrolls the
// current image window.
#pragma once

#include <QObject>
#include <Qt>

class QWidget;
class TImageForm;

// What a key of the map does; a and b say how (see ClassifyKey).
enum class KeyAction {
  None,
  ChooseWindow,  // a: window number 1..10
  CloseProgram,
  Swallow,     // Alt alone
  ToolKey,     // F1, Esc: the current tool's
  ClearFocus,  // Enter
  Zoom,        // a: steps, signed
  ToggleFit,
  Scroll,    // a: 0 horizontal, 1 vertical; b: pixels, signed
  ScrollTo,  // a: as Scroll; b: 0 the start, 1 the end
  SwapColours,
  ToggleColourModel,
  StepColour,  // a: 0 red or hue, 1 green or saturation, 2 blue or value; b: -1 or +1
  EditColour,  // a: 0 the drawing colour, 1 the background colour
  Command,     // command: the command's name; b: 1 when typed text takes the key
  ToggleClipping,
  ToggleAntiAlias,
  NoEffect,
};

struct HotKey {
  KeyAction action = KeyAction::None;
  int a = 0, b = 0;
  const char* command = nullptr;
};

// The map's entry for a key (Qt key code; Shift, Ctrl and Alt count, the keypad tells the
// keypad's plus and minus from the others).
HotKey ClassifyKey(int key, Qt::KeyboardModifiers modifiers);

// Bits of a control's "Tag" property: the keys it keeps while it has the focus.
inline constexpr int kKeepsDigits = 1;    // digits of both rows, '.', keypad plus and minus
inline constexpr int kKeepsAllKeys = 2;   // every key but those with both Ctrl and Alt
inline constexpr int kKeepsEditKeys = 4;  // arrows, Home, End, page keys, Backspace, Clear, Delete
bool ControlKeepsKey(int tag, int key, Qt::KeyboardModifiers modifiers);

// The drawing colour with the hue, saturation and value its swatch's tag holds.
struct DrawColour {
  int r = 0, g = 0, b = 0, h = 0, s = 0, v = 0;
};
// Moves one component (see KeyAction::StepColour) by delta: red, green, blue, saturation
// and value within 0..255, the hue around 0..359. The other model is left as it was.
void StepColour(DrawColour& colour, int component, int delta, bool rgbModel);
DrawColour GetDrawColor();
// Stores the colour in the drawing swatch and lets the current tool show it.
void SetDrawColor(const DrawColour& colour);

// Watches the application's keys and wheel turns for the main window and owns the map's
// state; lives as long as the main window.
class ImageKeys : public QObject {
  Q_OBJECT

 public:
  explicit ImageKeys(QWidget& mainWindow);

  // The key map on form; true when the key is used up and goes no further.
  bool HotKeys(TImageForm& form, int key, Qt::KeyboardModifiers modifiers);
  void FormKeyUp();
  // Zooms form down to fit its image into the scroll box, or back to the zoom before.
  void ToggleFitZoom(TImageForm& form);

  bool ColourKeysRGB = false;  // the colour keys work on red, green, blue (else h, s, v)
  double ZoomBeforeFit = 0.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The control of the main window's own bars that has the focus, or null.
  QWidget* FocusedControl() const;
  void Act(TImageForm& form, const HotKey& hotKey);
  void ChangeColour(const HotKey& hotKey);

  QWidget& main_;
};

// Gives the main window its key map once; the map of a main window that has one.
ImageKeys& InstallImageKeys(QWidget& mainWindow);
