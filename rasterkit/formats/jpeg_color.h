// Pixel output of the JPEG decoder: the decoded samples of one MCU, grey or YCbCr with
// chroma repeated over 1x1, 2x1 or 2x2 pixels, converted to 0x00RRGGBB pixel words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// Samples of one MCU: luminance up to 16 x 16 (rows 16 bytes apart), one 8 x 8 block
// of each chroma component.
struct JpegMcuSamples {
  static constexpr int kLumaStride = 16;
  uint8_t y[16 * 16];
  uint8_t cb[8 * 8];
  uint8_t cr[8 * 8];
};

// Writes the area (x0, y0)-(x0 + width - 1, y0 + height - 1) of the MCU to dst, whose
// rows are `stride` pixels apart. components is 1 (grey) or 3; hShift and vShift are 1
// where a chroma sample covers two pixels in that direction.
void JpegMcuToPixels(const JpegMcuSamples& mcu, int components, int hShift, int vShift,
                     int x0, int y0, int width, int height, uint32_t* dst, ptrdiff_t stride);

}  // namespace rasterkit
