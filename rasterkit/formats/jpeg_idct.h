// Integer inverse DCT of the JPEG decoder: one 8x8 block of dequantised coefficients to
// spatial samples, and the level shift of those samples to 8-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// Inputs and the intermediate results are held to +-kIdctLimit (in whole sample units),
// far beyond anything an 8-bit image produces, so that corrupt coefficients cannot
// overflow the arithmetic.
inline constexpr int32_t kIdctLimit = 4096;

// The rows pass hands the columns pass its results with this many fraction bits, so that
// the rounding between the passes costs little accuracy; held to just under +-kIdctLimit,
// the intermediates then fill the 16-bit lanes of the SIMD kernels.
inline constexpr int kIdctFractionBits = 3;
inline constexpr int32_t kIdctIntermediateLimit = (kIdctLimit << kIdctFractionBits) - 1;

// One pass of the separable transform: eight inputs x[u] to eight outputs, each
// (sum of x[u] * c(u) * cos((2n + 1) u pi / 16) + round) >> shift, with c(0) = 1/(2 sqrt 2)
// and c(u) = 1/2 otherwise; the constants below are those products scaled by 2^bits,
// named after the angle in sixteenths of pi. Every constant fits a signed 16-bit lane.
struct JpegIdctPass {
  int32_t c4, c2, c6, c1, c3, c5, c7;
  int shift;
};
// Rows: whole-unit inputs, constants scaled by 2^16, results keep the fraction bits.
inline constexpr JpegIdctPass kJpegIdctRows = {23170, 30274, 12540, 32138,
                                               27246, 18205, 6393,  16 - kIdctFractionBits};
// Columns: inputs with fraction bits, constants scaled by 2^14 so that a sum over the
// largest intermediates (at most 32767 x 43284) stays within 32 bits; results are whole
// sample values.
inline constexpr JpegIdctPass kJpegIdctColumns = {5793, 7568, 3135, 8035,
                                                  6811, 4551, 1598, 14 + kIdctFractionBits};

// Inverse transform of one block. coefficients are dequantised and in natural (row-major)
// order; samples receives the 64 results in natural order, before the level shift.
void JpegInverseDct(const int32_t coefficients[64], int32_t samples[64]);

// The level every sample of a block takes when only its coefficient 0 (dequantised) is
// set: what JpegInverseDct and JpegStoreSamples give for such a block, computed directly.
uint8_t JpegDcOnlySample(int32_t dequantisedDc);

// Level-shifts transformed samples by +128 and clamps them to 0..255 into an 8x8 area of
// rows `stride` bytes apart.
void JpegStoreSamples(const int32_t samples[64], uint8_t* out, ptrdiff_t stride);

}  // namespace rasterkit
