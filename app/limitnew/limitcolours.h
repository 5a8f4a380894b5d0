// Color > Limit Colors: reduces an image to a palette of at most n colours (adaptive or the
// palette bar's), or only fills the palette bar with an adaptive palette.
#pragma once

#include <cstdint>

class Program;
class UDBuffer;

enum class LimitOperation : int32_t {
  PutColorsToFastPalette = 0,  // adaptive palette into the palette bar, image reduced to it
  UseFastPalette = 1,          // image reduced to the palette bar's colours
  CreateFastPaletteOnly = 2,   // adaptive palette into the palette bar, image untouched
};

struct LimitColorsChoice {
  LimitOperation operation = LimitOperation::PutColorsToFastPalette;
  int32_t limit = 234;  // 2..256
  bool dither = true;
  bool keepBackground = false;  // the background colour stays and takes palette entry 0
};

// The palette bar size for an adaptive palette of n colours: even up to 16, a multiple
// of 8 up to 32, a multiple of 16 above.
int32_t FastPaletteSize(int32_t n);

// Orders the first count RGB entries of palette so that bright, high-hue and saturated
// colours come first; from the entry first on (a kept key colour stays in front).
void SortPaletteByHsv(uint8_t* palette, int32_t count, int32_t first);

// Runs the choice on doc; false when the undo step could not be stored (the image is
// then unchanged).
bool LimitColors(Program& program, UDBuffer& doc, const LimitColorsChoice& choice);
