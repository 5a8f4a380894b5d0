// YCbCr to RGB through 256-entry tables of the chroma terms.
#include "jpeg_color.h"

#include <algorithm>

namespace rasterkit {

namespace {

constexpr int32_t kHalf = int32_t{1} << (kJpegChromaBits - 1);

// Red and blue take their rounded terms; green's two terms stay unrounded (with the
// rounding half in the Cb term), so that their sum is rounded once.
struct ChromaTables {
  int32_t crR[256], cbG[256], crG[256], cbB[256];
  ChromaTables() {
    for (int i = 0; i < 256; ++i) {
      const int32_t d = i - 128;
      crR[i] = (kJpegCrToR * d + kHalf) >> kJpegChromaBits;
      cbB[i] = (kJpegCbToB * d + kHalf) >> kJpegChromaBits;
      cbG[i] = -kJpegCbToG * d + kHalf;
      crG[i] = -kJpegCrToG * d;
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
    dst[x] = Clamp(luma + t.crR[r]) << 16 |
             Clamp(luma + ((t.cbG[b] + t.crG[r]) >> kJpegChromaBits)) << 8 | Clamp(luma + t.cbB[b]);
  }
}

void JpegGreyRowPortable(const uint8_t* y, int count, uint32_t* dst) {
  for (int x = 0; x < count; ++x) dst[x] = y[x] * 0x010101u;
}

}  // namespace rasterkit
