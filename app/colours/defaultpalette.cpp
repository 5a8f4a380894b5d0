/*
 * Fills the 256-entry table in order: fixed colours at 0..15, ramps at 16..127 and gradients at
 * 128..255.
 */
#include "colours/defaultpalette.h"

#include <algorithm>

PaletteTable DefaultPalette() {
  PaletteTable table{};
  constexpr int32_t kFixed[16] = {0x000000, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x00FF00, 0xFFFF00,
                                  0xFF0000, 0xFFFFFF, 0x808080, 0x008080, 0x000080, 0x800080,
                                  0x008000, 0x808000, 0x800000, 0xAAAAAA};
  std::copy(std::begin(kFixed), std::end(kFixed), table.begin());
  // Ramps towards full intensity of blue, green, cyan, red, magenta, yellow and grey; the
  // mask says which channels a ramp lights.
  constexpr int32_t kRampMasks[7] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000,
                                     0xFF00FF, 0xFFFF00, 0xFFFFFF};
  for (int ramp = 0; ramp < 7; ++ramp) {
    for (int j = 1; j <= 16; ++j) {
      // Step 16 would reach 256, which no longer fits a channel, so it is capped at 255.
      const int32_t level = std::min(16 * j, 255);
      // Ramp 1 with j = 1 lands at 32; the last entry, ramp 6 with j = 16, at 127.
      table[16 + 16 * ramp + j - 1] = (level << 16 | level << 8 | level) & kRampMasks[ramp];
    }
  }
  for (int k = 0; k < 32; ++k) {
    // f climbs from 0 to 255 while l falls from 255 to 0; k = 1 gives 8 and 246.
    const int32_t f = 255 * k / 31;
    const int32_t l = 255 * (31 - k) / 31;
    table[128 + k] = f << 16 | l;
    table[160 + k] = l << 16 | f << 8;
    table[192 + k] = f << 16 | 255 << 8;
    table[224 + k] = l << 16 | l << 8 | f;
  }
  return table;
}
