// Integer inverse DCT of the JPEG decoder: one 8x8 block of dequantised coefficients to
// spatial samples, and the level shift of those samples to 8-bit pixels.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// Inverse transform of one block. coefficients are dequantised and in natural (row-major)
// order; samples receives the 64 results in natural order, before the level shift.
// Inputs and the intermediate results are held to +-kIdctLimit, far beyond anything an
// 8-bit image produces, so that corrupt coefficients cannot overflow the arithmetic.
void JpegInverseDct(const int32_t coefficients[64], int32_t samples[64]);

inline constexpr int32_t kIdctLimit = 4096;

// The level every sample of a block takes when only its coefficient 0 (dequantised) is
// set: what JpegInverseDct and JpegStoreSamples give for such a block, computed directly.
uint8_t JpegDcOnlySample(int32_t dequantisedDc);

// Level-shifts transformed samples by +128 and clamps them to 0..255 into an 8x8 area of
// rows `stride` bytes apart.
void JpegStoreSamples(const int32_t samples[64], uint8_t* out, ptrdiff_t stride);

}  // namespace rasterkit
