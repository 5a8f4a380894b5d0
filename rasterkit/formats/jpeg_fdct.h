// Integer forward DCT of the JPEG encoder: one 8x8 block of level-shifted samples to
// transform coefficients scaled like the standard's DCT times 8, ready for quantisation.
#pragma once

#include <cstdint>

namespace rasterkit {

// Transforms block in place. On entry it holds 64 level-shifted samples (-128..127) in
// natural (row-major) order; on return the 64 coefficients times 8 (three fraction bits)
// in the same order.
inline constexpr int kJpegFdctFractionBits = 3;
void JpegForwardDct(int32_t block[64]);

}  // namespace rasterkit
