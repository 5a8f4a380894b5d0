// The hot loops of the JPEG codec as one table of functions per instruction set: the
// portable reference, SSE2 and AVX2. Each SIMD table computes exactly what the portable
// one computes, bit for bit; the codec uses the best table the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rasterkit {

// Quantisation entries above this give the same clamped products as this value, so that
// the transform inputs fit 16-bit lanes (see JpegDecoderQuant).
inline constexpr int32_t kJpegQuantCeiling = 4097;

// One block for the inverse transform: its coefficients and quantisers and where its
// samples go (see JpegKernels::inverseDct).
struct JpegIdctJob {
  const int16_t* coef;
  const int16_t* quant;
  uint8_t* out;
  ptrdiff_t stride;
};

struct JpegKernels {
  const char* name;
  // Dequantises coef (natural order) by quant (natural order, entries 0..kJpegQuantCeiling),
  // inverse-transforms, level-shifts and clamps into an 8x8 area of rows `stride` apart.
  void (*inverseDct)(const int16_t coef[64], const int16_t quant[64], uint8_t* out,
                     ptrdiff_t stride);
  // `count` pixels of one row from YCbCr samples: pixel i takes y[i] and the chroma
  // samples at i >> hShift (hShift 0 or 1), written as 0x00RRGGBB words.
  void (*yccRow)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int hShift, int count,
                 uint32_t* dst);
  // `count` grey pixels of one row.
  void (*greyRow)(const uint8_t* y, int count, uint32_t* dst);

  // Encoder: `count` (a multiple of 8) 0x00RRGGBB pixels to level-shifted Y, Cb and Cr
  // samples.
  void (*rgbToYcc)(const uint32_t* pixels, int count, int16_t* y, int16_t* cb, int16_t* cr);
  // Encoder: forward transform and quantisation of `count` blocks side by side: block i's
  // 8x8 level-shifted samples start at samples + 8i, rows `stride` samples apart; out[i]
  // receives its coefficients in natural order (see JpegQuantDivisors).
  void (*forwardDctQuantise)(const int16_t* samples, ptrdiff_t stride, int count,
                             const struct JpegQuantDivisors& divisors, int16_t (*out)[64]);
  // Encoder: bit k set where |block[k]| >= threshold (1..16384); threshold 1 marks the
  // non-zero coefficients.
  uint64_t (*magnitudeMask)(const int16_t block[64], int threshold);

  // Decoder: inverseDct of two blocks, faster than two calls where the registers hold both.
  void (*inverseDctPair)(const JpegIdctJob jobs[2]);
};

// Division of transform outputs (with three fraction bits, so divided by 8Q) by their
// quantiser Q (1..255), in natural order. A coefficient c becomes sign(c) times the
// rounded quotient (halves away from zero) of |c| / 8Q, which is for every |c| <= 32768
//   floor((|c| + half) * reciprocal / 2^32)                    (portable), and
//   floor(floor(((|c| + half) & ~7) * multiplier / 2^16) * scale / 2^16)   (SIMD, 16 bits),
// where multiplier = ceil(2^(13+L) / Q) and scale = 2^(16-L) for L = max(1, ceil(log2 Q)):
// the first product is floor(m * multiplier / 2^13) for m = (|c| + half) >> 3 < 2^13, whose
// error m * (multiplier * Q - 2^(13+L)) < 2^(13+L) keeps floor(m / Q) exact.
struct JpegQuantDivisors {
  uint32_t half[64];
  uint32_t reciprocal[64];
  uint16_t half16[64], multiplier[64], scale[64];

  // Sets the divisor of a position to 8 * quantiser.
  void Set(int position, int quantiser);
};

// The portable reference table.
const JpegKernels& JpegPortableKernels();
// Every table this processor can run, the portable one first.
std::vector<const JpegKernels*> JpegAvailableKernels();
// The table the codec uses: the last of JpegAvailableKernels().
const JpegKernels& JpegBestKernels();

// SIMD tables; null where the build or the processor has none.
const JpegKernels* JpegSse2Kernels();
const JpegKernels* JpegAvx2Kernels();

}  // namespace rasterkit
