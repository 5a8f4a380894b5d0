/*
 * Maps key presses to changes of the drawing and background colours. KeyDown decides which action
 * a key means, Nudge works out the new colour with its matching swatch tag, and ShowDrawColor puts
 * the result in panel 2 of the current image window. Colour and tag are read and stored together,
 * and the current tool is told once both are in place.
 */
#include "colours/colourkeys.h"

#include <Qt>
#include <algorithm>
#include <utility>

#include "colours/colourops.h"
#include "colours/hsv.h"
#include "colours/swatches.h"
#include "shell/colorreadout.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "window/imagefrm.h"

namespace {

QString HsvText(const Hsv& hsv, bool hex) { return HsvReadout(hsv.h, hsv.s, hsv.v, hex); }

}  // namespace

ColourKeys::ColourKeys(Program& program, std::function<void(bool)> editColour)
    : program_(program), editColour_(std::move(editColour)) {}

bool ColourKeys::KeyDown(int key, int modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier;
  if (!shift || (modifiers & Qt::AltModifier)) return false;
  if (ctrl) {
    // With Ctrl held the cursor-block keys are not colour keys, so Shift+Ctrl+Up is left to the
    // caller.
    if (key != Qt::Key_D && key != Qt::Key_B) return false;
    if (editColour_) editColour_(key == Qt::Key_B);
    return true;
  }
  switch (key) {
    case Qt::Key_Up: {
      // Colour and tag are both saved first, since the next call overwrites them.
      const uint32_t drawing = CurrentColor(program_.settings, false),
                     drawingTag = CurrentColorTag(program_, false);
      SetCurrentColor(program_, false, CurrentColor(program_.settings, true),
                      CurrentColorTag(program_, true));
      SetCurrentColor(program_, true, drawing, drawingTag);
      program_.units.Call<op::ApplyColorToTool>();
      return true;
    }
    case Qt::Key_Down:
      // Switching the model changes how the colour is shown and nudged, not the colour itself.
      ColourKeysRGB = !ColourKeysRGB;
      ShowDrawColor();
      return true;
    case Qt::Key_Home:
      Nudge(0, -1);
      return true;
    case Qt::Key_PageUp:
      Nudge(0, 1);
      return true;
    case Qt::Key_Left:
      Nudge(1, -1);
      return true;
    case Qt::Key_Right:
      Nudge(1, 1);
      return true;
    case Qt::Key_End:
      Nudge(2, -1);
      return true;
    case Qt::Key_PageDown:
      Nudge(2, 1);
      return true;
    default:
      return false;
  }
}

void ColourKeys::Nudge(int component, int delta) {
  const uint32_t rgb = CurrentColor(program_.settings, false);
  uint32_t newRgb, tag;
  if (ColourKeysRGB) {
    // Component 0 gives shift 16, 1 gives 8 and 2 gives 0. Clamping before the value is put back
    // keeps a step below 0 or above 255 out of the neighbouring channels.
    const int shift = 16 - 8 * component;
    const auto value =
        static_cast<uint32_t>(std::clamp(static_cast<int>(rgb >> shift & 0xFF) + delta, 0, 255));
    newRgb = (rgb & ~(0xFFu << shift)) | value << shift;
    tag = HsvTag(RgbToHsv(newRgb));
  } else {
    // Starts from the tag, not from the colour: a grey converted back from RGB would have hue 0,
    // while the tag can still hold the hue reached before.
    Hsv hsv = HsvOfTag(CurrentColorTag(program_, false));
    // Hue wraps, so 0 - 1 + 360 gives 359 and 359 + 1 gives 0; saturation and value stop at their
    // ends.
    if (component == 0)
      hsv.h = (hsv.h + delta + 360) % 360;
    else if (component == 1)
      hsv.s = std::clamp(hsv.s + delta, 0, 255);
    else
      hsv.v = std::clamp(hsv.v + delta, 0, 255);
    newRgb = PackRgb(HsvToRgb(hsv.h, hsv.s, hsv.v));
    tag = HsvTag(hsv);
  }
  SetCurrentColor(program_, false, newRgb, tag);
  ShowDrawColor();
  program_.units.Call<op::ApplyColorToTool>();
}

void ColourKeys::ShowDrawColor() {
  TImageForm* window = CurrentImageForm(program_.workspace);
  if (!window) return;
  const bool hex = program_.settings.ColorInHex;
  window->SetPanelText(2, ColourKeysRGB ? ColorReadout(CurrentColor(program_.settings, false), hex)
                                        : HsvText(HsvOfTag(CurrentColorTag(program_, false)), hex));
}
