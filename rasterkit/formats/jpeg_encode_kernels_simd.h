// SIMD bodies of the JPEG encoder's kernels, included after jpeg_kernels_simd.h by the
// SSE2 and the AVX2 table. The code is written once over a register type: 128-bit
// registers carry one block (or eight pixels), and with AVX2 256-bit registers carry two
// blocks side by side (or sixteen pixels), one per 128-bit half.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "jpeg_kernels.h"
#include "jpeg_kernels_simd.h"

namespace rasterkit {

namespace {

// Register operations for both widths; unpacks and packs stay within 128-bit halves.
inline __m128i Add16(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i Sub16(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
inline __m128i Add32(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
inline __m128i Sub32(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
inline __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
inline __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }
inline __m128i PairProducts(__m128i a, __m128i k) { return _mm_madd_epi16(a, k); }
inline __m128i Pack32(__m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
inline __m128i MulHighUnsigned16(__m128i a, __m128i b) { return _mm_mulhi_epu16(a, b); }
template <int N>
__m128i ShiftLeft16(__m128i a) {
  return _mm_slli_epi16(a, N);
}
template <int N>
__m128i ShiftRight16(__m128i a) {
  return _mm_srai_epi16(a, N);
}
template <int N>
__m128i ShiftRight32(__m128i a) {
  return _mm_srai_epi32(a, N);
}
template <int N>
__m128i ShiftRightLogical32(__m128i a) {
  return _mm_srli_epi32(a, N);
}
template <class V>
V Splat32(int32_t c);
template <>
inline __m128i Splat32<__m128i>(int32_t c) {
  return _mm_set1_epi32(c);
}
template <class V>
V LoadRows(const void* p);
template <>
inline __m128i LoadRows<__m128i>(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
// Eight 16-bit values, in every 128-bit half.
template <class V>
V LoadEight(const uint16_t* p);
template <>
inline __m128i LoadEight<__m128i>(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
// The halves of v to first and second (a 128-bit register has only the first).
inline void StoreHalves(__m128i v, void* first, void*) {
  _mm_storeu_si128(static_cast<__m128i*>(first), v);
}
// Puts the 16-bit lanes packed from the 32-bit lanes of two registers of consecutive
// items back in item order (a no-op for 128 bits).
inline __m128i InItemOrder(__m128i v) { return v; }

#if defined(__AVX2__)
inline __m256i Add16(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
inline __m256i Sub16(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
inline __m256i Add32(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
inline __m256i Sub32(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
inline __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
inline __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
inline __m256i Xor(__m256i a, __m256i b) { return _mm256_xor_si256(a, b); }
inline __m256i PairProducts(__m256i a, __m256i k) { return _mm256_madd_epi16(a, k); }
inline __m256i Pack32(__m256i a, __m256i b) { return _mm256_packs_epi32(a, b); }
inline __m256i MulHighUnsigned16(__m256i a, __m256i b) { return _mm256_mulhi_epu16(a, b); }
template <int N>
__m256i ShiftLeft16(__m256i a) {
  return _mm256_slli_epi16(a, N);
}
template <int N>
__m256i ShiftRight16(__m256i a) {
  return _mm256_srai_epi16(a, N);
}
template <int N>
__m256i ShiftRight32(__m256i a) {
  return _mm256_srai_epi32(a, N);
}
template <int N>
__m256i ShiftRightLogical32(__m256i a) {
  return _mm256_srli_epi32(a, N);
}
template <>
inline __m256i Splat32<__m256i>(int32_t c) {
  return _mm256_set1_epi32(c);
}
template <>
inline __m256i LoadRows<__m256i>(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
template <>
inline __m256i LoadEight<__m256i>(const uint16_t* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline void StoreHalves(__m256i v, void* first, void* second) {
  _mm_storeu_si128(static_cast<__m128i*>(first), _mm256_castsi256_si128(v));
  _mm_storeu_si128(static_cast<__m128i*>(second), _mm256_extracti128_si256(v, 1));
}
// Packing two registers of eight items each leaves items 0-3, 8-11 | 4-7, 12-15.
inline __m256i InItemOrder(__m256i v) { return _mm256_permute4x64_epi64(v, 0xD8); }
#endif

// 32-bit lanes of the products of the 16-bit lanes: those of the low and of the high four
// lanes of each 128-bit half.
template <class V>
struct Products {
  V low, high;
};
// a * x + b * y for the constants pair = PairConstant(x, y).
template <class V>
Products<V> WeightedSum(V a, V b, int32_t pair) {
  const V k = Splat32<V>(pair);
  return {PairProducts(UnpackLo16(a, b), k), PairProducts(UnpackHi16(a, b), k)};
}
template <class V>
Products<V> Plus(Products<V> a, Products<V> b) {
  return {Add32(a.low, b.low), Add32(a.high, b.high)};
}
template <class V>
Products<V> Minus(Products<V> a, Products<V> b) {
  return {Sub32(a.low, b.low), Sub32(a.high, b.high)};
}
// a * 65536.
template <class V>
Products<V> Shifted16(V a) {
  const V zero = Xor(a, a);
  return {UnpackLo16(zero, a), UnpackHi16(zero, a)};
}
// (p + bias) >> N, saturated back to 16-bit lanes.
template <int N, class V>
V Rounded(Products<V> p, int32_t bias) {
  const V b = Splat32<V>(bias);
  return Pack32(ShiftRight32<N>(Add32(p.low, b)), ShiftRight32<N>(Add32(p.high, b)));
}

// Eight (or sixteen) pixels' R, G and B as 16-bit lanes, then the three weighted sums of
// the portable conversion; every weight above 32767 is split over two pair products.
template <class V>
void RgbToYccLanes(const uint32_t* pixels, int16_t* y, int16_t* cb, int16_t* cr) {
  const V p0 = LoadRows<V>(pixels), p1 = LoadRows<V>(pixels + sizeof(V) / 4);
  const V byteMask = Splat32<V>(0xFF);
  const V r = Pack32(And(ShiftRightLogical32<16>(p0), byteMask),
                     And(ShiftRightLogical32<16>(p1), byteMask));
  const V g =
      Pack32(And(ShiftRightLogical32<8>(p0), byteMask), And(ShiftRightLogical32<8>(p1), byteMask));
  const V b = Pack32(And(p0, byteMask), And(p1, byteMask));
  const V luma = Rounded<16>(Plus(WeightedSum(r, g, PairConstant(19595, 32767)),
                                  WeightedSum(b, g, PairConstant(7471, 5703))),
                             32768);
  const V blue = Rounded<16>(Plus(WeightedSum(r, g, PairConstant(-11059, -21709)),
                                  WeightedSum(b, b, PairConstant(32767, 1))),
                             32767);
  const V red = Rounded<16>(Plus(WeightedSum(r, r, PairConstant(32767, 1)),
                                 WeightedSum(g, b, PairConstant(-27439, -5329))),
                            32767);
  const V level = Pack32(Splat32<V>(128), Splat32<V>(128));
  StoreHalves(InItemOrder(Sub16(luma, level)), y, y + 8);
  StoreHalves(InItemOrder(blue), cb, cb + 8);
  StoreHalves(InItemOrder(red), cr, cr + 8);
}

void RgbToYccSimd(const uint32_t* pixels, int count, int16_t* y, int16_t* cb, int16_t* cr) {
  int i = 0;
#if defined(__AVX2__)
  for (; i + 16 <= count; i += 16) RgbToYccLanes<__m256i>(pixels + i, y + i, cb + i, cr + i);
#endif
  for (; i < count; i += 8) RgbToYccLanes<__m128i>(pixels + i, y + i, cb + i, cr + i);
}

// The one-dimensional step of the forward transform on eight columns at once, with the
// portable step's arithmetic: the sums of 8-bit samples and of the rows pass's outputs
// stay within 16 bits, and every product is a pair product.
template <int Shift, class V>
void ForwardStep(const V x[8], V out[8]) {
  constexpr int32_t kRound = int32_t{1} << (Shift - 1);
  const V t0 = Add16(x[0], x[7]), t1 = Add16(x[1], x[6]);
  const V t2 = Add16(x[2], x[5]), t3 = Add16(x[3], x[4]);
  const V d0 = ShiftLeft16<2>(Sub16(x[0], x[7])), d1 = Sub16(x[1], x[6]);
  const V d2 = Sub16(x[2], x[5]), d3 = ShiftLeft16<2>(Sub16(x[3], x[4]));
  const auto result = [](Products<V> p) { return Rounded<Shift>(p, kRound); };

  const V sum = Add16(Add16(t0, t3), Add16(t1, t2));
  const V difference = Sub16(Add16(t0, t3), Add16(t1, t2));
  out[0] = result(WeightedSum(sum, sum, PairConstant(23170, 23171)));
  out[4] = result(WeightedSum(difference, difference, PairConstant(23170, 23171)));
  const V a = Sub16(t0, t3), b = Sub16(t1, t2);
  out[2] = result(Plus(WeightedSum(a, b, PairConstant(-4989, 25080)), Shifted16(a)));
  out[6] = result(Minus(WeightedSum(a, b, PairConstant(25080, 4989)), Shifted16(b)));

  const V minus = Sub16(d1, d2), plus = Add16(d1, d2);
  const V u = Rounded<14>(WeightedSum(minus, minus, PairConstant(23170, 23171)), 8192);
  const V v = Rounded<14>(WeightedSum(plus, plus, PairConstant(23170, 23171)), 8192);
  const V e = Add16(d0, v), f = Sub16(d0, v);
  const V g = Add16(d3, u), h = Sub16(d3, u);
  out[1] = result(WeightedSum(e, g, PairConstant(16069, 3196)));
  out[7] = result(WeightedSum(e, g, PairConstant(3196, -16069)));
  out[5] = result(WeightedSum(h, f, PairConstant(13623, 9102)));
  out[3] = result(WeightedSum(f, h, PairConstant(13623, -9102)));
}

// Transform and quantisation of one block (128 bits) or of two side by side (256 bits),
// whose rows start `stride` samples apart; first and second receive the coefficients.
template <class V>
void ForwardDctQuantiseLanes(const int16_t* samples, ptrdiff_t stride,
                             const JpegQuantDivisors& divisors, int16_t* first, int16_t* second) {
  V rows[8], temp[8];
  for (int r = 0; r < 8; ++r) rows[r] = LoadRows<V>(samples + stride * r);
  Transpose(rows);
  ForwardStep<15>(rows, temp);
  Transpose(temp);
  ForwardStep<16>(temp, rows);
  // The quotients in 16 bits (see JpegQuantDivisors).
  const V wholeEighths = Splat32<V>(static_cast<int32_t>(0xFFF8FFF8u));
  for (int r = 0; r < 8; ++r) {
    const V sign = ShiftRight16<15>(rows[r]);
    const V magnitude = Sub16(Xor(rows[r], sign), sign);
    const int i = 8 * r;
    const V numerator = And(Add16(magnitude, LoadEight<V>(divisors.half16 + i)), wholeEighths);
    const V quotient =
        MulHighUnsigned16(MulHighUnsigned16(numerator, LoadEight<V>(divisors.multiplier + i)),
                          LoadEight<V>(divisors.scale + i));
    StoreHalves(Sub16(Xor(quotient, sign), sign), first + i, second + i);
  }
}

void ForwardDctQuantiseSimd(const int16_t* samples, ptrdiff_t stride, int count,
                            const JpegQuantDivisors& divisors, int16_t (*out)[64]) {
  int i = 0;
#if defined(__AVX2__)
  for (; i + 2 <= count; i += 2)
    ForwardDctQuantiseLanes<__m256i>(samples + 8 * i, stride, divisors, out[i], out[i + 1]);
#endif
  for (; i < count; ++i)
    ForwardDctQuantiseLanes<__m128i>(samples + 8 * i, stride, divisors, out[i], nullptr);
}

// |c| >= t exactly when c > t - 1 or c < 1 - t, which needs no absolute value (that of
// -32768 does not fit 16 bits).
uint64_t MagnitudeMaskSimd(const int16_t block[64], int threshold) {
  const __m128i above = _mm_set1_epi16(static_cast<int16_t>(threshold - 1));
  const __m128i below = _mm_set1_epi16(static_cast<int16_t>(1 - threshold));
  const auto large = [&](__m128i c) {
    return _mm_or_si128(_mm_cmpgt_epi16(c, above), _mm_cmplt_epi16(c, below));
  };
  uint64_t mask = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part + 8));
    mask |= static_cast<uint64_t>(
                static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(large(a), large(b)))))
            << (16 * part);
  }
  return mask;
}

}  // namespace

}  // namespace rasterkit
