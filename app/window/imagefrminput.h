// The image window's own input: the view's mouse goes to the current tool through the unit
// hub, the wheel scrolls the window (TImageForm::eventFilter is defined with them); the
// repaint of an image rectangle the tools ask for.
#pragma once

#include <QRect>
#include <cstdint>

class Program;
class QEvent;
class TImageForm;
class UDBuffer;
struct ImageWorkspace;

// Handles an event of form's view or of the margin around it (mouse, wheel); true when it
// was used.
bool ViewInput(Program& program, TImageForm& form, QEvent* event, bool onImage);
// Scrolls form by a wheel turn of delta (120 a notch): the vertical bar, or the horizontal
// one with Ctrl, moves by half the turn.
void WheelScroll(TImageForm& form, int delta, bool ctrl);

// The view pixels of the image rectangle (x1, y1)-(x2, y2) at zoom factor z: corners in
// either order, widened by a view pixel on each side; right and bottom exclusive.
QRect ImageRectInView(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double z);
// Repaints that rectangle in every view of doc.
void InvalidateImageRect(const ImageWorkspace& workspace, const UDBuffer& doc, int32_t x1,
                         int32_t y1, int32_t x2, int32_t y2);
