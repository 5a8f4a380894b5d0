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

void JpegYccRowPortable(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int hShift,
                        int count, uint32_t* dst) {
  const ChromaTables& t = Tables();
  for (int x = 0; x < count; ++x) {
    const int32_t luma = y[x];
    const int b = cb[x >> hShift], r = cr[x >> hShift];
    dst[x] = Clamp(luma + t.crR[r]) << 16 | Clamp(luma - t.cbG[b] - t.crG[r]) << 8 |
             Clamp(luma + t.cbB[b]);
  }
}

void JpegGreyRowPortable(const uint8_t* y, int count, uint32_t* dst) {
  for (int x = 0; x < count; ++x) dst[x] = y[x] * 0x010101u;
}

}  // namespace rasterkit
