// Integer forward DCT: two passes of one fixed-point 8-point transform, each writing its
// results transposed so that the second pass works on rows as well.
#include "jpeg_fdct.h"

namespace rasterkit {

namespace {

// Transforms the 8 samples in[0..7] and writes out[0], out[8], ..., out[56]: one row of
// input becomes one column of output. Constants are cos(k*pi/16) scaled by 2^14 or 2^16;
// the odd part works on inputs scaled by 4 to keep precision through its rotation.
// Results are the one-dimensional transform times 2^(17 - Shift), rounded once.
template <int Shift>
inline void Transform8(const int32_t* in, int32_t* out) {
  constexpr int32_t kRound = int32_t{1} << (Shift - 1);
  const int32_t t0 = in[0] + in[7], t1 = in[1] + in[6], t2 = in[2] + in[5], t3 = in[3] + in[4];
  const int32_t d0 = 4 * (in[0] - in[7]), d1 = in[1] - in[6], d2 = in[2] - in[5],
                d3 = 4 * (in[3] - in[4]);

  out[0] = ((t0 + t3 + t1 + t2) * 46341 + kRound) >> Shift;
  out[32] = ((t0 + t3 - t1 - t2) * 46341 + kRound) >> Shift;
  out[16] = ((t0 - t3) * 60547 + (t1 - t2) * 25080 + kRound) >> Shift;
  out[48] = ((t0 - t3) * 25080 - (t1 - t2) * 60547 + kRound) >> Shift;

  const int32_t u = ((d1 - d2) * 46341 + 8192) >> 14, v = ((d1 + d2) * 46341 + 8192) >> 14;
  const int32_t e = d0 + v, f = d0 - v, g = d3 + u, h = d3 - u;
  out[8] = (e * 16069 + g * 3196 + kRound) >> Shift;
  out[56] = (e * 3196 - g * 16069 + kRound) >> Shift;
  out[40] = (h * 13623 + f * 9102 + kRound) >> Shift;
  out[24] = (f * 13623 - h * 9102 + kRound) >> Shift;
}

}  // namespace

void JpegForwardDct(int32_t block[64]) {
  // The rows pass keeps two fraction bits for the columns pass, which keeps three more:
  // rounding to whole coefficients is left to the quantiser, once.
  int32_t transposed[64];
  for (int row = 0; row < 8; ++row) Transform8<15>(block + 8 * row, transposed + row);
  for (int row = 0; row < 8; ++row) Transform8<16>(transposed + 8 * row, block + row);
}

}  // namespace rasterkit
