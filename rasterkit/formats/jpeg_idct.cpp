// Integer inverse DCT: separable, the same fixed-point one-dimensional step over rows,
// each row's result written down a column, twice.
#include "jpeg_idct.h"

#include <algorithm>
#include <cstdint>

namespace rasterkit {

namespace {

// The largest magnitude a pass's sums reach for inputs of at most `input`, rounding
// included: every output adds the even part's (x0 +- x4) c4 +- (x2, x6) terms and the odd
// part's four products.
constexpr int64_t LargestSum(const JpegIdctPass& k, int32_t input) {
  return int64_t{input} * (2 * k.c4 + k.c2 + k.c6 + k.c1 + k.c3 + k.c5 + k.c7) +
         (int64_t{1} << (k.shift - 1));
}
static_assert(LargestSum(kJpegIdctRows, kIdctLimit) <= INT32_MAX);
static_assert(LargestSum(kJpegIdctColumns, kIdctIntermediateLimit) <= INT32_MAX);
static_assert(kJpegIdctRows.c1 <= INT16_MAX && kIdctIntermediateLimit <= INT16_MAX,
              "the SIMD kernels take constants and intermediates as 16-bit lanes");

int32_t Limit(int32_t v) { return std::clamp(v, -kIdctLimit, kIdctLimit); }

// One-dimensional step on in[0..7], held to the pass's input limit; results go to out[0],
// out[8], ... out[56]. Every sum is exact in 32 bits (see LargestSum), so the SIMD kernels,
// forming the same sums from pair products, round the very same values.
void Step(const JpegIdctPass& k, const int32_t* in, int32_t* out) {
  const int32_t x0 = in[0], x1 = in[1], x2 = in[2], x3 = in[3];
  const int32_t x4 = in[4], x5 = in[5], x6 = in[6], x7 = in[7];
  const int32_t round = int32_t{1} << (k.shift - 1);
  if ((x1 | x2 | x3 | x4 | x5 | x6 | x7) == 0) {
    // The full formulas reduce to this when only the first input is set.
    const int32_t v = (x0 * k.c4 + round) >> k.shift;
    for (int i = 0; i < 8; ++i) out[i * 8] = v;
    return;
  }
  const int32_t e = (x0 + x4) * k.c4, f = (x0 - x4) * k.c4;
  const int32_t g = x2 * k.c2 + x6 * k.c6, h = x2 * k.c6 - x6 * k.c2;
  const int32_t a0 = e + g, a3 = e - g, a1 = f + h, a2 = f - h;

  const int32_t b0 = x1 * k.c1 + x7 * k.c7 + x3 * k.c3 + x5 * k.c5;
  const int32_t b1 = x1 * k.c3 - x7 * k.c5 - x3 * k.c7 - x5 * k.c1;
  const int32_t b2 = x1 * k.c5 + x7 * k.c3 - x3 * k.c1 + x5 * k.c7;
  const int32_t b3 = x1 * k.c7 - x7 * k.c1 - x3 * k.c5 + x5 * k.c3;

  out[0 * 8] = (a0 + b0 + round) >> k.shift;
  out[7 * 8] = (a0 - b0 + round) >> k.shift;
  out[1 * 8] = (a1 + b1 + round) >> k.shift;
  out[6 * 8] = (a1 - b1 + round) >> k.shift;
  out[2 * 8] = (a2 + b2 + round) >> k.shift;
  out[5 * 8] = (a2 - b2 + round) >> k.shift;
  out[3 * 8] = (a3 + b3 + round) >> k.shift;
  out[4 * 8] = (a3 - b3 + round) >> k.shift;
}

int32_t LimitIntermediate(int32_t v) {
  return std::clamp(v, -kIdctIntermediateLimit, kIdctIntermediateLimit);
}

}  // namespace

void JpegInverseDct(const int32_t coefficients[64], int32_t samples[64]) {
  int32_t limited[64], temp[64];
  for (int i = 0; i < 64; ++i) limited[i] = Limit(coefficients[i]);
  for (int row = 0; row < 8; ++row) Step(kJpegIdctRows, limited + row * 8, temp + row);
  for (int32_t& t : temp) t = LimitIntermediate(t);
  for (int row = 0; row < 8; ++row) Step(kJpegIdctColumns, temp + row * 8, samples + row);
}

uint8_t JpegDcOnlySample(int32_t dequantisedDc) {
  // Each pass leaves one non-zero input per step, which spreads it to every output.
  const JpegIdctPass &rows = kJpegIdctRows, &columns = kJpegIdctColumns;
  const int32_t spread =
      LimitIntermediate((Limit(dequantisedDc) * rows.c4 + (1 << (rows.shift - 1))) >> rows.shift);
  const int32_t sample = (spread * columns.c4 + (1 << (columns.shift - 1))) >> columns.shift;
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
