// YCbCr to RGB through 256-entry tables of the chroma terms.
#include "jpeg_color.h"

#include <algorithm>
#include <cmath>

namespace rasterkit {

namespace {

struct ChromaTables {
  int32_t crR[256], cbG[256], crG[256], cbB[256];
  ChromaTables() {
    for (int i = 0; i < 256; ++i) {
      crR[i] = static_cast<int32_t>(std::trunc(1.402 * (i - 128) + 0.5));
      cbG[i] = static_cast<int32_t>(std::trunc(0.34414 * (i - 128) + 0.5));
      crG[i] = static_cast<int32_t>(std::trunc(0.71414 * (i - 128) + 0.5));
      cbB[i] = static_cast<int32_t>(std::trunc(1.772 * (i - 128) + 0.5));
    }
  }
};

const ChromaTables& Tables() {
  static const ChromaTables tables;
  return tables;
}

uint32_t Clamp(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

}  // namespace

void JpegMcuToPixels(const JpegMcuSamples& mcu, int components, int hShift, int vShift,
                     int x0, int y0, int width, int height, uint32_t* dst, ptrdiff_t stride) {
  for (int row = y0; row < y0 + height; ++row, dst += stride) {
    const uint8_t* luma = mcu.y + row * JpegMcuSamples::kLumaStride;
    if (components == 1) {
      for (int x = x0; x < x0 + width; ++x) dst[x - x0] = luma[x] * 0x010101u;
      continue;
    }
    const ChromaTables& t = Tables();
    const uint8_t* cb = mcu.cb + (row >> vShift) * 8;
    const uint8_t* cr = mcu.cr + (row >> vShift) * 8;
    for (int x = x0; x < x0 + width; ++x) {
      const int32_t y = luma[x];
      const int b = cb[x >> hShift], r = cr[x >> hShift];
      dst[x - x0] = Clamp(y + t.crR[r]) << 16 | Clamp(y - t.cbG[b] - t.crG[r]) << 8 |
                    Clamp(y + t.cbB[b]);
    }
  }
}

}  // namespace rasterkit
