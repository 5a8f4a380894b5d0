// The image window's own input: the view's mouse and the window's keys go to the current
// tool through the unit hub; the wheel scrolls the window.
#pragma once

class QEvent;
class TImageForm;

// Handles an event of form's view (mouse, wheel); true when it was used.
bool ViewInput(TImageForm& form, QEvent* event);
// Handles a key press or release of the form; true when it was used.
bool KeyInput(TImageForm& form, QEvent* event);
// Scrolls form by a wheel turn of delta (120 a notch): the vertical bar, or the horizontal
// one with Ctrl, moves by half the turn.
void WheelScroll(TImageForm& form, int delta, bool ctrl);
