// SIMD bodies of the JPEG kernels, compiled twice: once for SSE2 and once with AVX2
// enabled, where the 32-bit halves of the transform take one 256-bit register. Everything
// here has internal linkage, so that the two compilations are never merged by the linker.
#pragma once

#include <immintrin.h>

#include "jpeg_color.h"
#include "jpeg_idct.h"
#include "jpeg_kernels.h"

namespace rasterkit {

namespace {

// Two 16-bit constants as the pair madd multiplies (a, b) lanes with.
constexpr int32_t PairConstant(int a, int b) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(b)) << 16 |
                              static_cast<uint16_t>(a));
}

// Wide: eight 32-bit lanes, one per 16-bit lane of an __m128i. Interleaved: the eight
// (a, b) lane pairs of two __m128i, as the pair products (madd) take them.
#if defined(__AVX2__)
struct Wide {
  __m256i v;
};
inline Wide Join(__m128i low, __m128i high) {
  return {_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1)};
}
struct Interleaved {
  __m256i v;
};
inline Interleaved Interleave(__m128i a, __m128i b) {
  return {Join(_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)).v};
}
inline Wide Madd(Interleaved p, int32_t pair) {
  return {_mm256_madd_epi16(p.v, _mm256_set1_epi32(pair))};
}
inline Wide Add(Wide a, Wide b) { return {_mm256_add_epi32(a.v, b.v)}; }
inline Wide Sub(Wide a, Wide b) { return {_mm256_sub_epi32(a.v, b.v)}; }
inline Wide AddConstant(Wide a, int32_t c) { return {_mm256_add_epi32(a.v, _mm256_set1_epi32(c))}; }
template <int N>
Wide ShiftRight(Wide a) {
  return {_mm256_srai_epi32(a.v, N)};
}
// Saturated back to 16 bits.
inline __m128i Narrow(Wide a) {
  return _mm_packs_epi32(_mm256_castsi256_si128(a.v), _mm256_extracti128_si256(a.v, 1));
}
#else
struct Wide {
  __m128i low, high;
};
inline Wide Join(__m128i low, __m128i high) { return {low, high}; }
struct Interleaved {
  __m128i low, high;
};
inline Interleaved Interleave(__m128i a, __m128i b) {
  return {_mm_unpacklo_epi16(a, b), _mm_unpackhi_epi16(a, b)};
}
inline Wide Madd(Interleaved p, int32_t pair) {
  const __m128i c = _mm_set1_epi32(pair);
  return {_mm_madd_epi16(p.low, c), _mm_madd_epi16(p.high, c)};
}
inline Wide Add(Wide a, Wide b) {
  return {_mm_add_epi32(a.low, b.low), _mm_add_epi32(a.high, b.high)};
}
inline Wide Sub(Wide a, Wide b) {
  return {_mm_sub_epi32(a.low, b.low), _mm_sub_epi32(a.high, b.high)};
}
inline Wide AddConstant(Wide a, int32_t c) {
  const __m128i k = _mm_set1_epi32(c);
  return {_mm_add_epi32(a.low, k), _mm_add_epi32(a.high, k)};
}
template <int N>
Wide ShiftRight(Wide a) {
  return {_mm_srai_epi32(a.low, N), _mm_srai_epi32(a.high, N)};
}
inline __m128i Narrow(Wide a) { return _mm_packs_epi32(a.low, a.high); }
#endif
// a * x + b * y in 32-bit lanes, for the constants pair = PairConstant(x, y).
inline Wide MulPairs(__m128i a, __m128i b, int32_t pair) { return Madd(Interleave(a, b), pair); }

inline __m128i ClampTo(__m128i v, int16_t limit) {
  return _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(limit)), _mm_set1_epi16(-limit));
}

// Lane operations named alike for 128-bit registers and, with AVX2, 256-bit ones, whose
// unpacks and packs work within each 128-bit half: code written with them treats a
// 256-bit register as two independent 128-bit ones.
inline __m128i UnpackLo16(__m128i a, __m128i b) { return _mm_unpacklo_epi16(a, b); }
inline __m128i UnpackHi16(__m128i a, __m128i b) { return _mm_unpackhi_epi16(a, b); }
inline __m128i UnpackLo32(__m128i a, __m128i b) { return _mm_unpacklo_epi32(a, b); }
inline __m128i UnpackHi32(__m128i a, __m128i b) { return _mm_unpackhi_epi32(a, b); }
inline __m128i UnpackLo64(__m128i a, __m128i b) { return _mm_unpacklo_epi64(a, b); }
inline __m128i UnpackHi64(__m128i a, __m128i b) { return _mm_unpackhi_epi64(a, b); }
#if defined(__AVX2__)
inline __m256i UnpackLo16(__m256i a, __m256i b) { return _mm256_unpacklo_epi16(a, b); }
inline __m256i UnpackHi16(__m256i a, __m256i b) { return _mm256_unpackhi_epi16(a, b); }
inline __m256i UnpackLo32(__m256i a, __m256i b) { return _mm256_unpacklo_epi32(a, b); }
inline __m256i UnpackHi32(__m256i a, __m256i b) { return _mm256_unpackhi_epi32(a, b); }
inline __m256i UnpackLo64(__m256i a, __m256i b) { return _mm256_unpacklo_epi64(a, b); }
inline __m256i UnpackHi64(__m256i a, __m256i b) { return _mm256_unpackhi_epi64(a, b); }
#endif

// Transposes eight rows of eight 16-bit values in place (in each 128-bit half).
template <class V>
inline void Transpose(V r[8]) {
  const V a0 = UnpackLo16(r[0], r[1]), a1 = UnpackHi16(r[0], r[1]);
  const V a2 = UnpackLo16(r[2], r[3]), a3 = UnpackHi16(r[2], r[3]);
  const V a4 = UnpackLo16(r[4], r[5]), a5 = UnpackHi16(r[4], r[5]);
  const V a6 = UnpackLo16(r[6], r[7]), a7 = UnpackHi16(r[6], r[7]);
  const V b0 = UnpackLo32(a0, a2), b1 = UnpackHi32(a0, a2);
  const V b2 = UnpackLo32(a1, a3), b3 = UnpackHi32(a1, a3);
  const V b4 = UnpackLo32(a4, a6), b5 = UnpackHi32(a4, a6);
  const V b6 = UnpackLo32(a5, a7), b7 = UnpackHi32(a5, a7);
  r[0] = UnpackLo64(b0, b4), r[1] = UnpackHi64(b0, b4);
  r[2] = UnpackLo64(b1, b5), r[3] = UnpackHi64(b1, b5);
  r[4] = UnpackLo64(b2, b6), r[5] = UnpackHi64(b2, b6);
  r[6] = UnpackLo64(b3, b7), r[7] = UnpackHi64(b3, b7);
}

#if defined(__AVX2__)
// Two blocks side by side for the inverse transform: the low 128-bit half of every
// register holds the first block's lanes, the high half the second's, and every step
// keeps to its half, so that each block sees exactly the single-block arithmetic. The
// 32-bit lanes of a pass split over two registers, as Wide does without AVX2.
struct WidePair {
  __m256i low, high;
};
struct InterleavedPair {
  __m256i low, high;
};
inline InterleavedPair Interleave(__m256i a, __m256i b) {
  return {UnpackLo16(a, b), UnpackHi16(a, b)};
}
inline WidePair Madd(InterleavedPair p, int32_t pair) {
  const __m256i c = _mm256_set1_epi32(pair);
  return {_mm256_madd_epi16(p.low, c), _mm256_madd_epi16(p.high, c)};
}
inline WidePair Add(WidePair a, WidePair b) {
  return {_mm256_add_epi32(a.low, b.low), _mm256_add_epi32(a.high, b.high)};
}
inline WidePair Sub(WidePair a, WidePair b) {
  return {_mm256_sub_epi32(a.low, b.low), _mm256_sub_epi32(a.high, b.high)};
}
inline WidePair AddConstant(WidePair a, int32_t c) {
  const __m256i k = _mm256_set1_epi32(c);
  return {_mm256_add_epi32(a.low, k), _mm256_add_epi32(a.high, k)};
}
template <int N>
WidePair ShiftRight(WidePair a) {
  return {_mm256_srai_epi32(a.low, N), _mm256_srai_epi32(a.high, N)};
}
inline __m256i Narrow(WidePair a) { return _mm256_packs_epi32(a.low, a.high); }
inline __m256i ClampTo(__m256i v, int16_t limit) {
  return _mm256_max_epi16(_mm256_min_epi16(v, _mm256_set1_epi16(limit)),
                          _mm256_set1_epi16(-limit));
}

// Coefficients times quantisers, two rows of 16-bit lanes, held to the transform's
// input limit.
inline __m256i Dequantise(__m256i c, __m256i q) {
  const __m256i low = _mm256_mullo_epi16(c, q), high = _mm256_mulhi_epi16(c, q);
  return ClampTo(
      _mm256_packs_epi32(_mm256_unpacklo_epi16(low, high), _mm256_unpackhi_epi16(low, high)),
      kIdctLimit);
}
#endif

// One pass of the integer inverse transform on eight columns at once: x[k] holds input
// k of every column; out[k] receives output k saturated to 16 bits. Every constant of
// the pass fits 16 bits, so each sum is two or four pair products of the inputs, the
// portable step's exact value (no 32-bit sum of the allowed inputs overflows).
template <const JpegIdctPass& K, typename Vector>
inline void InverseStep(const Vector x[8], Vector out[8]) {
  const auto p04 = Interleave(x[0], x[4]), p26 = Interleave(x[2], x[6]);
  const auto p17 = Interleave(x[1], x[7]), p35 = Interleave(x[3], x[5]);
  const auto e = Madd(p04, PairConstant(K.c4, K.c4)), f = Madd(p04, PairConstant(K.c4, -K.c4));
  const auto g = Madd(p26, PairConstant(K.c2, K.c6)), h = Madd(p26, PairConstant(K.c6, -K.c2));
  const auto a0 = Add(e, g), a3 = Sub(e, g), a1 = Add(f, h), a2 = Sub(f, h);

  const auto b0 = Add(Madd(p17, PairConstant(K.c1, K.c7)), Madd(p35, PairConstant(K.c3, K.c5)));
  const auto b1 = Add(Madd(p17, PairConstant(K.c3, -K.c5)), Madd(p35, PairConstant(-K.c7, -K.c1)));
  const auto b2 = Add(Madd(p17, PairConstant(K.c5, K.c3)), Madd(p35, PairConstant(-K.c1, K.c7)));
  const auto b3 = Add(Madd(p17, PairConstant(K.c7, -K.c1)), Madd(p35, PairConstant(-K.c5, K.c3)));

  const auto result = [](auto v) {
    return Narrow(ShiftRight<K.shift>(AddConstant(v, int32_t{1} << (K.shift - 1))));
  };
  out[0] = result(Add(a0, b0)), out[7] = result(Sub(a0, b0));
  out[1] = result(Add(a1, b1)), out[6] = result(Sub(a1, b1));
  out[2] = result(Add(a2, b2)), out[5] = result(Sub(a2, b2));
  out[3] = result(Add(a3, b3)), out[4] = result(Sub(a3, b3));
}

// The rows pass of the portable transform works on rows and writes columns; here the
// rows are transposed into lanes first, and the second pass likewise, so the results
// come out in natural order. The columns pass's results stay far inside 16 bits.
void InverseDctSimd(const int16_t coef[64], const int16_t quant[64], uint8_t* out,
                    ptrdiff_t stride) {
  __m128i rows[8], temp[8];
#if defined(__AVX2__)
  // Two rows at a time: every step below keeps to its 128-bit half.
  for (int r = 0; r < 8; r += 2) {
    const __m256i limited =
        Dequantise(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(coef + 8 * r)),
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quant + 8 * r)));
    rows[r] = _mm256_castsi256_si128(limited);
    rows[r + 1] = _mm256_extracti128_si256(limited, 1);
  }
#else
  for (int r = 0; r < 8; ++r) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * r));
    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quant + 8 * r));
    const __m128i low = _mm_mullo_epi16(c, q), high = _mm_mulhi_epi16(c, q);
    rows[r] = ClampTo(_mm_packs_epi32(_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)),
                      kIdctLimit);
  }
#endif
  Transpose(rows);
  InverseStep<kJpegIdctRows>(rows, temp);
  for (__m128i& t : temp) t = ClampTo(t, kIdctIntermediateLimit);
  Transpose(temp);
  InverseStep<kJpegIdctColumns>(temp, rows);
  const __m128i shift = _mm_set1_epi16(128);
  for (int r = 0; r < 8; r += 2) {
    const __m128i pixels =
        _mm_packus_epi16(_mm_adds_epi16(rows[r], shift), _mm_adds_epi16(rows[r + 1], shift));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + r * stride), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + (r + 1) * stride), _mm_srli_si128(pixels, 8));
  }
}

// Two blocks at once: with AVX2 the low 128-bit half of every register holds the first
// block's lanes and the high half the second's; every step keeps to its half, so each
// block sees exactly the single-block arithmetic. Without AVX2, one after the other.
void InverseDctPairSimd(const JpegIdctJob jobs[2]) {
#if defined(__AVX2__)
  const auto both = [](const int16_t* first, const int16_t* second) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(second)), 1);
  };
  __m256i rows[8], temp[8];
  for (int r = 0; r < 8; ++r) {
    rows[r] = Dequantise(both(jobs[0].coef + 8 * r, jobs[1].coef + 8 * r),
                         both(jobs[0].quant + 8 * r, jobs[1].quant + 8 * r));
  }
  Transpose(rows);
  InverseStep<kJpegIdctRows>(rows, temp);
  for (__m256i& t : temp) t = ClampTo(t, kIdctIntermediateLimit);
  Transpose(temp);
  InverseStep<kJpegIdctColumns>(temp, rows);
  const __m256i shift = _mm256_set1_epi16(128);
  for (int r = 0; r < 8; r += 2) {
    const __m256i pixels = _mm256_packus_epi16(_mm256_adds_epi16(rows[r], shift),
                                               _mm256_adds_epi16(rows[r + 1], shift));
    for (int b = 0; b < 2; ++b) {
      const __m128i two =
          b == 0 ? _mm256_castsi256_si128(pixels) : _mm256_extracti128_si256(pixels, 1);
      uint8_t* out = jobs[b].out + r * jobs[b].stride;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), two);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + jobs[b].stride), _mm_srli_si128(two, 8));
    }
  }
#else
  for (int b = 0; b < 2; ++b)
    InverseDctSimd(jobs[b].coef, jobs[b].quant, jobs[b].out, jobs[b].stride);
#endif
}

// The rounded chroma part of one channel, (p * kx + q * ky + half) >> kJpegChromaBits,
// which is the portable tables' value: all weights fit 16 bits.
template <int32_t Kx, int32_t Ky>
__m128i ChromaTerm(__m128i p, __m128i q) {
  return Narrow(ShiftRight<kJpegChromaBits>(
      AddConstant(MulPairs(p, q, PairConstant(Kx, Ky)), int32_t{1} << (kJpegChromaBits - 1))));
}

// Eight chroma samples as differences from 128, from 8 samples or 4 repeated twice.
inline __m128i ChromaDifferences(const uint8_t* c, int hShift) {
  __m128i bytes;
  if (hShift == 0) {
    bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
  } else {
    int32_t four;
    __builtin_memcpy(&four, c, 4);
    const __m128i v = _mm_cvtsi32_si128(four);
    bytes = _mm_unpacklo_epi8(v, v);
  }
  return _mm_sub_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), _mm_set1_epi16(128));
}

inline void StorePixels(__m128i r, __m128i g, __m128i b, uint32_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bg = _mm_unpacklo_epi8(_mm_packus_epi16(b, zero), _mm_packus_epi16(g, zero));
  const __m128i r0 = _mm_unpacklo_epi8(_mm_packus_epi16(r, zero), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi16(bg, r0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4), _mm_unpackhi_epi16(bg, r0));
}

#if defined(__AVX2__)
// The three chroma terms of sixteen chroma samples. (d k + 2^13) >> 14 is
// (2d k + 2^14) >> 15, which is what mulhrs computes; green's two products share one
// rounding, so it takes a pair product.
struct ChromaTerms {
  __m256i r, g, b;
};
inline ChromaTerms ChromaTerms16(const uint8_t* cb, const uint8_t* cr) {
  const __m256i half = _mm256_set1_epi16(128);
  const __m256i db = _mm256_sub_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cb))), half);
  const __m256i dr = _mm256_sub_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cr))), half);
  const __m256i green = _mm256_set1_epi32(PairConstant(-kJpegCbToG, -kJpegCrToG));
  const __m256i round = _mm256_set1_epi32(int32_t{1} << (kJpegChromaBits - 1));
  const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi16(db, dr), green);
  const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi16(db, dr), green);
  static_assert(kJpegChromaBits == 14, "mulhrs rounds at bit 15");
  return {_mm256_mulhrs_epi16(_mm256_add_epi16(dr, dr), _mm256_set1_epi16(kJpegCrToR)),
          _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(low, round), kJpegChromaBits),
                             _mm256_srai_epi32(_mm256_add_epi32(high, round), kJpegChromaBits)),
          _mm256_mulhrs_epi16(_mm256_add_epi16(db, db), _mm256_set1_epi16(kJpegCbToB))};
}

// Each of the chroma terms of lanes 8 * part .. 8 * part + 7 repeated over two lanes.
template <int Part>
inline __m256i Repeat(__m256i t) {
  const __m256i quads = _mm256_permute4x64_epi64(t, Part == 0 ? 0x50 : 0xFA);
  return _mm256_unpacklo_epi16(quads, quads);
}

// Sixteen pixels from their luminance and chroma terms.
inline void StorePixels16(const uint8_t* y, __m256i r, __m256i g, __m256i b, uint32_t* dst) {
  const __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y)));
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  const auto channel = [&](__m256i term) {
    return _mm256_max_epi16(_mm256_min_epi16(_mm256_add_epi16(luma, term), top), zero);
  };
  const __m256i bg = _mm256_or_si256(channel(b), _mm256_slli_epi16(channel(g), 8));
  const __m256i red = channel(r);
  const __m256i low = _mm256_unpacklo_epi16(bg, red), high = _mm256_unpackhi_epi16(bg, red);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute2x128_si256(low, high, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 8),
                      _mm256_permute2x128_si256(low, high, 0x31));
}
#endif

void YccRowSimd(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int hShift, int count,
                uint32_t* dst) {
  int x = 0;
#if defined(__AVX2__)
  if (hShift == 0) {
    for (; x + 16 <= count; x += 16) {
      const ChromaTerms t = ChromaTerms16(cb + x, cr + x);
      StorePixels16(y + x, t.r, t.g, t.b, dst + x);
    }
  } else {
    for (; x + 32 <= count; x += 32) {
      const ChromaTerms t = ChromaTerms16(cb + x / 2, cr + x / 2);
      StorePixels16(y + x, Repeat<0>(t.r), Repeat<0>(t.g), Repeat<0>(t.b), dst + x);
      StorePixels16(y + x + 16, Repeat<1>(t.r), Repeat<1>(t.g), Repeat<1>(t.b), dst + x + 16);
    }
  }
#endif
  for (; x + 8 <= count; x += 8) {
    const __m128i luma = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)),
                                           _mm_setzero_si128());
    const __m128i db = ChromaDifferences(cb + (x >> hShift), hShift);
    const __m128i dr = ChromaDifferences(cr + (x >> hShift), hShift);
    const __m128i r = _mm_add_epi16(luma, ChromaTerm<kJpegCrToR, 0>(dr, dr));
    const __m128i g = _mm_add_epi16(luma, ChromaTerm<-kJpegCbToG, -kJpegCrToG>(db, dr));
    const __m128i b = _mm_add_epi16(luma, ChromaTerm<kJpegCbToB, 0>(db, db));
    StorePixels(r, g, b, dst + x);
  }
  // The rest starts on a chroma sample of its own, as x is a multiple of 8.
  if (x < count)
    JpegYccRowPortable(y + x, cb + (x >> hShift), cr + (x >> hShift), hShift, count - x, dst + x);
}

void GreyRowSimd(const uint8_t* y, int count, uint32_t* dst) {
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m128i luma = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x));
    const __m128i pairs = _mm_unpacklo_epi8(luma, luma);
    const __m128i zeroLuma = _mm_unpacklo_epi8(luma, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(pairs, zeroLuma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(pairs, zeroLuma));
  }
  if (x < count) JpegGreyRowPortable(y + x, count - x, dst + x);
}

}  // namespace

}  // namespace rasterkit
