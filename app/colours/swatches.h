// The two current colours as the function bar's swatches hold them: the colour, shown in
// its swatch, and the swatch's tag (hue << 16 | saturation << 8 | value), which the
// colour keys keep apart from the colour so that a grey keeps its hue.
#pragma once

#include <cstdint>

class Program;
struct Settings;

// 0x00RRGGBB of the drawing (background false) or background colour.
uint32_t CurrentColor(const Settings& settings, bool background);
// The tag stored with the colour; a colour set without a tag has the tag of its own HSV.
// The swatches are the main window's; without it the colour is stored alone.
uint32_t CurrentColorTag(const Program& program, bool background);
void SetCurrentColor(Program& program, bool background, uint32_t rgb);
void SetCurrentColor(Program& program, bool background, uint32_t rgb, uint32_t tag);
