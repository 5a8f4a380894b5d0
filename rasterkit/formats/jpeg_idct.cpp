// Integer inverse DCT: separable, the same fixed-point one-dimensional step over rows,
// each row's result written down a column, twice.
#include "jpeg_idct.h"

#include <algorithm>

namespace rasterkit {

namespace {

int32_t Limit(int32_t v) { return std::clamp(v, -kIdctLimit, kIdctLimit); }

// One-dimensional step on in[0..7]; results go to out[0], out[8], ... out[56].
void Step(const int32_t* in, int32_t* out) {
  const int32_t x0 = Limit(in[0]), x1 = Limit(in[1]), x2 = Limit(in[2]), x3 = Limit(in[3]);
  const int32_t x4 = Limit(in[4]), x5 = Limit(in[5]), x6 = Limit(in[6]), x7 = Limit(in[7]);
  if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
    // The full formulas reduce to this when only the first input is set.
    const int32_t v = (x0 * 46341 + 65536) >> 17;
    for (int i = 0; i < 8; ++i) out[i * 8] = v;
    return;
  }
  const int32_t e = (x0 + x4) * 46341, f = (x0 - x4) * 46341;
  const int32_t g = x2 * 60547 + x6 * 25080, h = x2 * 25080 - x6 * 60547;
  const int32_t a0 = e + g, a3 = e - g, a1 = f + h, a2 = f - h;

  const int32_t m = ((x3 + x5) * 46341 + 8192) >> 14;
  const int32_t n = ((x3 - x5) * 46341 + 8192) >> 14;
  const int32_t p = 4 * x1 + m, q = 4 * x1 - m, s = 4 * x7 + n, t = 4 * x7 - n;

  const int32_t b0 = p * 16069 + s * 3196, b3 = p * 3196 - s * 16069;
  const int32_t b1 = q * 13623 - t * 9102, b2 = q * 9102 + t * 13623;

  out[0 * 8] = (a0 + b0 + 65536) >> 17;
  out[7 * 8] = (a0 - b0 + 65536) >> 17;
  out[1 * 8] = (a1 + b1 + 65536) >> 17;
  out[6 * 8] = (a1 - b1 + 65536) >> 17;
  out[2 * 8] = (a2 + b2 + 65536) >> 17;
  out[5 * 8] = (a2 - b2 + 65536) >> 17;
  out[3 * 8] = (a3 + b3 + 65536) >> 17;
  out[4 * 8] = (a3 - b3 + 65536) >> 17;
}

}  // namespace

void JpegInverseDct(const int32_t coefficients[64], int32_t samples[64]) {
  int32_t temp[64];
  for (int row = 0; row < 8; ++row) Step(coefficients + row * 8, temp + row);
  for (int row = 0; row < 8; ++row) Step(temp + row * 8, samples + row);
}

uint8_t JpegDcOnlySample(int32_t dequantisedDc) {
  // Each pass leaves one non-zero input per step, which spreads it to every output.
  const int32_t rows = (Limit(dequantisedDc) * 46341 + 65536) >> 17;
  const int32_t sample = (Limit(rows) * 46341 + 65536) >> 17;
  return static_cast<uint8_t>(std::clamp(sample + 128, 0, 255));
}

void JpegStoreSamples(const int32_t samples[64], uint8_t* out, ptrdiff_t stride) {
  for (int y = 0; y < 8; ++y, out += stride) {
    for (int x = 0; x < 8; ++x) {
      out[x] = static_cast<uint8_t>(std::clamp(samples[y * 8 + x] + 128, 0, 255));
    }
  }
}

}  // namespace rasterkit
