// The keyboard map of the image windows, which holds for the whole main window while an
// image window exists: window choice with Alt and a digit, the keys a focused control of
// the main window keeps, zoom and scrolling, the keys that reach the current tool, the colour
// keys (offered to the colours unit) and the Edit commands. The main window's wheel scrolls the
// current image window.
#pragma once

#include <QObject>
#include <Qt>

#include "shell/commands.h"

class Program;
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
  Command,   // command: which; b: 1 when typed text takes the key
  ToggleClipping,
  ToggleAntiAlias,
  NoEffect,
};

struct HotKey {
  KeyAction action = KeyAction::None;
  int a = 0, b = 0;
  Cmd command = {};
};

// The map's entry for a key (Qt key code; Shift, Ctrl and Alt count, the keypad tells the
// keypad's plus and minus from the others).
HotKey ClassifyKey(int key, Qt::KeyboardModifiers modifiers);

// Bits of a control's "Tag" property: the keys it keeps while it has the focus.
inline constexpr int kKeepsDigits = 1;    // digits of both rows, '.', keypad plus and minus
inline constexpr int kKeepsAllKeys = 2;   // every key but those with both Ctrl and Alt
inline constexpr int kKeepsEditKeys = 4;  // arrows, Home, End, page keys, Backspace, Clear, Delete
bool ControlKeepsKey(int tag, int key, Qt::KeyboardModifiers modifiers);

// Watches the application's keys and wheel turns for the main window and owns the map's
// state; lives as long as the main window.
class ImageKeys : public QObject {
  Q_OBJECT

 public:
  ImageKeys(Program& program, QWidget& mainWindow);

  // The key map on form; true when the key is used up and goes no further.
  bool HotKeys(TImageForm& form, int key, Qt::KeyboardModifiers modifiers);
  void FormKeyUp();
  // Zooms form down to fit its image into the scroll box, or back to the zoom before.
  void ToggleFitZoom(TImageForm& form);

  double ZoomBeforeFit = 0.0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The control of the main window's own bars that has the focus, or null.
  QWidget* FocusedControl() const;
  void Act(TImageForm& form, const HotKey& hotKey);

  Program& program_;
  QWidget& main_;
};

// Gives the main window its key map (over program's image windows) once; the map of a main
// window that has one.
ImageKeys& InstallImageKeys(Program& program, QWidget& mainWindow);
