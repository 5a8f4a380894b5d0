// Gamma correction on the way to the screen: per-channel lookup tables that carry pixels
// encoded with a given gamma over to the display's gamma of 2.2.
#pragma once

#include <cstdint>

// 2.2 as the 16.16 fixed-point number the gamma settings are kept in.
inline constexpr uint32_t kDisplayGamma = 0x23333;

struct GammaTable {
  uint8_t red[256], green[256], blue[256];
};

// Channel values encoded with gamma g (16.16) become round(255 * (v / 255)^(g / 2.2)), so
// an image encoded for the display's own gamma passes unchanged.
GammaTable MakeGammaTable(uint32_t red, uint32_t green, uint32_t blue);
