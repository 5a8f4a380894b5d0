// Cosine, sine and arc tangent to within 1e-14 without libm, from the step rays and short
// series, for two values side by side in the lanes of an SSE2 register, and the angle
// steps along a row the arc tangent starts from: for effects that use a rounded form of
// libm's value, where a value this close that lies clear of every rounding boundary shows
// what libm's rounds to. Each lane does the operations of one value in the order written,
// IEEE double by IEEE double.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <numbers>

#include "frame/numeric.h"
#include "frame/polar.h"

namespace zdl {

using Pair = __m128d;  // lane 0 and lane 1

struct Directions {
  Pair cos, sin;
};

// v rounded to the nearest integer, ties to even, for |v| < 2^51: v + 1.5 × 2^52 lies where
// doubles are the integers, so the addition itself rounds (as Nearest does).
constexpr double kRoundingShift = 6755399441055744.0;
inline Pair RoundedPair(Pair v) { return (v + kRoundingShift) - kRoundingShift; }

// The angle steps of the offsets of a row met left to right, for NearArcTangents: off the
// centre ToPolar's, or its neighbour's for an offset within rounding of the ray between
// them.
// The step follows the offset across the rays one at a time, with no margin to leave to
// an exact formula, so that it costs two side tests per offset.
class RowSteps {
 public:
  RowSteps(int64_t dx, int64_t dy)
      : y_(static_cast<double>(dy)), sector_(ToPolar(dx, dy).angle + 512) {}

  int32_t At(int64_t dx) {
    const double x = static_cast<double>(dx);
    const Rays& rays = kStepRays;
    while (sector_ + 1 < rays.sectors && rays.cos[sector_ + 1] * y_ - rays.sin[sector_ + 1] * x > 0)
      ++sector_;
    while (sector_ > 0 && rays.cos[sector_] * y_ - rays.sin[sector_] * x < 0) --sector_;
    return sector_ - 512;
  }

 private:
  double y_;
  int32_t sector_;
};

// atan2(y, x) lane by lane for (x, y) != (0, 0), where step0 and step1 are the lanes'
// angle steps (ToPolar's or a neighbour), to within 1e-14: the ray below the step plus
// the arc tangent of the rest u, for ToPolar's step at most tan(pi / 512) < 0.0062, where
// the series to u^5 is off by less than 5e-17, and for a neighbour's below tan(pi / 256),
// off by less than 7e-15. The terms are grouped to shorten the chain of dependent steps.
inline Pair NearArcTangents(Pair x, Pair y, int32_t step0, int32_t step1) {
  const size_t ray0 = static_cast<size_t>(step0 + 512), ray1 = static_cast<size_t>(step1 + 512);
  const Pair c = {kStepRays.cos[ray0], kStepRays.cos[ray1]};
  const Pair s = {kStepRays.sin[ray0], kStepRays.sin[ray1]};
  const Pair u = (y * c - x * s) / (x * c + y * s), u2 = u * u;
  const Pair rest = u * ((1.0 - u2 * (1.0 / 3.0)) + u2 * u2 * (1.0 / 5.0));
  const Pair halfSteps = {static_cast<double>(2 * step0 - 1), static_cast<double>(2 * step1 - 1)};
  return halfSteps * (std::numbers::pi / 1024.0) + rest;
}

// cos(t) and sin(t) lane by lane for |t| < 20, each to within 5e-15: the nearest step ray
// and the series of the rest d, at most pi / 1024 (to d^6 and d^5, off by less than
// 1e-20). The error is mostly that of the ray's angle, half a unit in the last place of t.
inline Directions NearCosSins(Pair t) {
  // The shifted sum holds the rounded value in its low bits, so the ray's place in the
  // table is read from them.
  const Pair shifted = t * (512.0 / std::numbers::pi) + 512.5 + kRoundingShift;
  const Pair ray = shifted - kRoundingShift;
  const Pair d = t - (2.0 * ray - 1025.0) * (std::numbers::pi / 1024.0);
  const Pair d2 = d * d, d4 = d2 * d2;
  const Pair cosD = (1.0 - d2 * (1.0 / 2.0)) + d4 * (1.0 / 24.0 - d2 * (1.0 / 720.0));
  const Pair sinD = d * ((1.0 - d2 * (1.0 / 6.0)) + d4 * (1.0 / 120.0));
  const __m128i bits = _mm_castpd_si128(shifted);
  const size_t i0 = static_cast<size_t>(_mm_cvtsi128_si32(bits) & 1023);
  const size_t i1 = static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(bits, bits)) & 1023);
  const Pair c = {kStepRays.cos[i0], kStepRays.cos[i1]};
  const Pair s = {kStepRays.sin[i0], kStepRays.sin[i1]};
  return {c * cosD - s * sinD, s * cosD + c * sinD};
}

}  // namespace zdl
