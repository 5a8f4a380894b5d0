// SIMD bodies of the PNG kernels, compiled twice: once for SSE2 and once with AVX2
// enabled, which brings the byte shuffle, the 16-bit absolute value and the byte blend.
// Everything here has internal linkage, so that the two compilations are never merged by
// the linker.
#pragma once

#include <immintrin.h>

#include <cstring>

#include "png_kernels.h"

namespace rasterkit {

namespace {

inline __m128i Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline __m128i Load3(const uint8_t* p) {
  return _mm_cvtsi32_si128(static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16));
}
inline void Store4(uint8_t* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}
inline void Store3(uint8_t* p, __m128i v) {
  const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  p[0] = static_cast<uint8_t>(word);
  p[1] = static_cast<uint8_t>(word >> 8);
  p[2] = static_cast<uint8_t>(word >> 16);
}

// The predictor's bytes of one pixel: with 3 bytes per pixel the fourth lane holds the
// next pixel's first byte, which must come out of the step unchanged.
template <int Bpp>
inline __m128i PixelBytes(__m128i v) {
  if constexpr (Bpp == 3) return _mm_and_si128(v, _mm_cvtsi32_si128(0x00FFFFFF));
  return v;
}

// Runs step(filtered, above) -> raw over the pixels of a row, left to right, four bytes
// at a time. With 3 bytes per pixel the fourth is the next pixel's first byte, which the
// step leaves alone and which is stored back as it was; each pixel is loaded before the
// one to its left is stored, as a load that overlaps an earlier store by part would wait
// for that store to reach the cache. The last pixel goes three bytes at a time.
template <int Bpp, typename Step>
inline void ForEachPixel(uint8_t* row, const uint8_t* above, size_t size, Step step) {
  if constexpr (Bpp == 4) {
    for (size_t i = 0; i + 4 <= size; i += 4)
      Store4(row + i, step(Load4(row + i), Load4(above + i)));
  } else {
    if (size < 3) return;
    size_t i = 0;
    __m128i filtered = size >= 4 ? Load4(row) : Load3(row);
    for (; i + 4 <= size; i += 3) {
      const __m128i next = i + 7 <= size ? Load4(row + i + 3) : Load3(row + i + 3);
      Store4(row + i, step(filtered, Load4(above + i)));
      filtered = next;
    }
    Store3(row + i, step(filtered, Load3(above + i)));
  }
}

template <int Bpp>
void SubSimd(uint8_t* row, const uint8_t* above, size_t size) {
  __m128i left = _mm_setzero_si128();
  ForEachPixel<Bpp>(row, above, size, [&left](__m128i filtered, __m128i) {
    left = _mm_add_epi8(filtered, PixelBytes<Bpp>(left));
    return left;
  });
}

// floor((a + b) / 2) from the rounded-up mean by taking back the halves.
template <int Bpp>
void AverageSimd(uint8_t* row, const uint8_t* above, size_t size) {
  __m128i left = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  ForEachPixel<Bpp>(row, above, size, [&left, one](__m128i filtered, __m128i up) {
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(left, up),
                                      _mm_and_si128(_mm_xor_si128(left, up), one));
    left = _mm_add_epi8(filtered, PixelBytes<Bpp>(mean));
    return left;
  });
}

inline __m128i Abs16(__m128i v) {
#if defined(__SSSE3__)
  return _mm_abs_epi16(v);
#else
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
#endif
}

// mask ? yes : no, lane by lane (mask lanes all ones or all zeros).
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
#if defined(__SSE4_1__)
  return _mm_blendv_epi8(no, yes, mask);
#else
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
#endif
}

// In 16-bit lanes: the left, upper and upper-left neighbours a, b and c give pa = |b - c|,
// pb = |a - c| and pc = |a + b - 2c|; the predictor is a when pa is the smallest, else b
// when pb is, else c, which is the format's order of ties.
template <int Bpp>
void PaethSimd(uint8_t* row, const uint8_t* above, size_t size) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero, c = zero;
  ForEachPixel<Bpp>(row, above, size, [&a, &c, zero](__m128i filtered, __m128i up) {
    const __m128i b = _mm_unpacklo_epi8(up, zero);
    const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(p), pb = Abs16(q), pc = Abs16(_mm_add_epi16(p, q));
    const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    const __m128i predictor = Select(_mm_cmpeq_epi16(smallest, pa), a,
                                     Select(_mm_cmpeq_epi16(smallest, pb), b, c));
    const __m128i raw =
        _mm_add_epi8(filtered, PixelBytes<Bpp>(_mm_packus_epi16(predictor, predictor)));
    a = _mm_unpacklo_epi8(raw, zero);
    c = b;
    return raw;
  });
}

// Four pixels from twelve bytes by one shuffle, while sixteen bytes can be read.
void RgbRowSimd(const uint8_t* rgb, uint32_t* out, int count) {
  int i = 0;
#if defined(__SSSE3__)
  const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
  for (; i + 6 <= count; i += 4) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_shuffle_epi8(bytes, order));
  }
#endif
  PngRgbRowPortable(rgb + 3 * i, out + i, count - i);
}

}  // namespace

}  // namespace rasterkit
