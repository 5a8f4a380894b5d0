/*
 * Paints the gamma test pattern and turns bar positions into per-channel gammas.
 */
#include "prefs/gammapatterns.h"

#include "shell/settings.h"

void DrawGammaPattern(rasterkit::Buffer& pattern, uint32_t mask) {
  const int32_t width = pattern.Width(), height = pattern.Height();
  const uint32_t half = 0x7F7F7F & mask;
  for (int32_t row = 0; row < height; ++row) {
    // Both ends count: height 48 gives middle rows 12 to 36, and width 69 gives middle columns 17
    // to 51.
    const bool middleRow = row >= height / 4 && row <= 3 * height / 4;
    uint32_t* pixel = pattern.Row(pattern.top + row);
    for (int32_t column = 0; column < width; ++column) {
      const bool middle = middleRow && column >= width / 4 && column <= 3 * width / 4;
      pixel[column] = middle ? half : (row + column) % 2 == 0 ? mask : 0;
    }
  }
}

ChannelGammas GammaOfBars(int grey, int red, int green, int blue) {
  return {static_cast<uint32_t>(GammaFixed(grey, red)),
          static_cast<uint32_t>(GammaFixed(grey, green)),
          static_cast<uint32_t>(GammaFixed(grey, blue))};
}
