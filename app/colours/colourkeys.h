// The image windows' colour keys: with Shift the cursor-block keys swap the two current
// colours and nudge the drawing colour one step in red, green, blue or in hue,
// saturation, value, showing it in the status bar; Shift+Ctrl+D and B open the colour
// dialog on either colour.
#pragma once

#include <functional>

class Program;

class ColourKeys {
 public:
  // editColour(background): edit that current colour in the colour dialog.
  ColourKeys(Program& program, std::function<void(bool background)> editColour);

  // key and modifiers as Qt gives them; true when the key was a colour key.
  bool KeyDown(int key, int modifiers);

  bool ColourKeysRGB = false;  // the nudges work on R, G, B; otherwise on H, S, V

 private:
  // Component 0, 1, 2 of the current model changes by delta.
  void Nudge(int component, int delta);
  void ShowDrawColor();

  Program& program_;
  std::function<void(bool)> editColour_;
};
