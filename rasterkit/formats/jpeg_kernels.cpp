// The portable kernel table and the choice of the table the codec uses.
#include "jpeg_kernels.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "jpeg_color.h"
#include "jpeg_fdct.h"
#include "jpeg_idct.h"

namespace rasterkit {

namespace {

// Holds plain C++ versions of the codec's block and row loops, gathered in one constant table.
// Decoding dequantises, transforms and stores a block; encoding transforms samples and divides
// them using reciprocals that JpegQuantDivisors::Set must have prepared. The functions at the end
// list the portable table before the SIMD ones and settle on the last entry.
void InverseDctPortable(const int16_t coef[64], const int16_t quant[64], uint8_t* out,
                        ptrdiff_t stride) {
  int32_t dequantised[64], samples[64];
  for (int i = 0; i < 64; ++i) dequantised[i] = coef[i] * quant[i];
  JpegInverseDct(dequantised, samples);
  JpegStoreSamples(samples, out, stride);
}

// RGB to level-shifted YCbCr in 16-bit fixed point: weights round(c * 65536), luminance
// rounded to nearest, chroma with halves rounded down (so that no sample reaches 128).
void RgbToYccPortable(const uint32_t* pixels, int count, int16_t* y, int16_t* cb, int16_t* cr) {
  for (int i = 0; i < count; ++i) {
    const int32_t r = pixels[i] >> 16 & 0xFF, g = pixels[i] >> 8 & 0xFF, b = pixels[i] & 0xFF;
    // The weights sum to 65536, so white gives 255 - 128 = 127.
    y[i] = static_cast<int16_t>(((19595 * r + 38470 * g + 7471 * b + 32768) >> 16) - 128);
    // The weights sum to zero, so greys give 0. Pure blue gives 8388607 >> 16 = 127; rounding with
    // 32768 would reach 128.
    cb[i] = static_cast<int16_t>((-11059 * r - 21709 * g + 32768 * b + 32767) >> 16);
    cr[i] = static_cast<int16_t>((32768 * r - 27439 * g - 5329 * b + 32767) >> 16);
  }
}

void ForwardDctQuantisePortable(const int16_t* samples, ptrdiff_t stride, int count,
                                const JpegQuantDivisors& divisors, int16_t (*out)[64]) {
  for (int b = 0; b < count; ++b) {
    int32_t block[64];
    for (int i = 0; i < 64; ++i) block[i] = samples[8 * b + i / 8 * stride + i % 8];
    JpegForwardDct(block);
    for (int i = 0; i < 64; ++i) {
      const int32_t c = block[i];
      // Working on the magnitude rounds halves away from zero for both signs. With quantiser 16, c
      // = -192 gives (192 + 64) / 128 = 2, stored as -2. The 64-bit type keeps the product below
      // from wrapping.
      const uint64_t magnitude = static_cast<uint64_t>(c >= 0 ? c : -c) + divisors.half[i];
      const int32_t q = static_cast<int32_t>((magnitude * divisors.reciprocal[i]) >> 32);
      out[b][i] = static_cast<int16_t>(c >= 0 ? q : -q);
    }
  }
}

uint64_t MagnitudeMaskPortable(const int16_t block[64], int threshold) {
  uint64_t mask = 0;
  // The comparison is widened before the shift because k goes up to 63.
  for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(std::abs(block[k]) >= threshold) << k;
  return mask;
}

void InverseDctPairPortable(const JpegIdctJob jobs[2]) {
  for (int b = 0; b < 2; ++b)
    InverseDctPortable(jobs[b].coef, jobs[b].quant, jobs[b].out, jobs[b].stride);
}

constexpr JpegKernels kPortable = {
    "portable",       InverseDctPortable,         JpegYccRowPortable,   JpegGreyRowPortable,
    RgbToYccPortable, ForwardDctQuantisePortable, MagnitudeMaskPortable,
    InverseDctPairPortable};

}  // namespace

void JpegQuantDivisors::Set(int position, int quantiser) {
  static_assert(kJpegFdctFractionBits == 3, "the 16-bit quotient assumes divisors 8Q");
  const uint64_t divisor = static_cast<uint64_t>(quantiser) << kJpegFdctFractionBits;
  half[position] = static_cast<uint32_t>(divisor / 2);
  // The added 1 keeps exact multiples from falling short: for divisor 24, 24 * 178956970 stays
  // below 2^32 and would give 0 instead of 1. The quantiser must not be 0.
  reciprocal[position] = static_cast<uint32_t>((uint64_t{1} << 32) / divisor + 1);
  // At least 1, since quantiser 1 would otherwise need a scale of 65536, which does not fit 16
  // bits.
  const int bits =
      std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(quantiser - 1))));
  half16[position] = static_cast<uint16_t>(divisor / 2);
  multiplier[position] =
      static_cast<uint16_t>(((uint32_t{1} << (13 + bits)) + quantiser - 1) / quantiser);
  scale[position] = static_cast<uint16_t>(1u << (16 - bits));
}

const JpegKernels& JpegPortableKernels() { return kPortable; }

std::vector<const JpegKernels*> JpegAvailableKernels() {
  std::vector<const JpegKernels*> sets = {&kPortable};
  // Order is preference: JpegBestKernels takes the last entry, so AVX2 wins over SSE2.
  for (const JpegKernels* simd : {JpegSse2Kernels(), JpegAvx2Kernels()}) {
    if (simd != nullptr) sets.push_back(simd);
  }
  return sets;
}

const JpegKernels& JpegBestKernels() {
  // Chosen once, on the first call. The portable entry keeps the list from being empty, and the
  // reference binds to the table itself, not to the temporary vector.
  static const JpegKernels& best = *JpegAvailableKernels().back();
  return best;
}

}  // namespace rasterkit
