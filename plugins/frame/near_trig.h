// Cosine, sine and arc tangent to within a few 1e-15 without libm, from the step rays and
// short series: for effects that use a rounded form of libm's value, where a value this
// close that lies clear of every rounding boundary shows what libm's rounds to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numbers>

#include "frame/numeric.h"
#include "frame/polar.h"

namespace zdl {

struct Direction {
  double cos, sin;
};

namespace detail {

// For q = |y| / |x| in bins of 1/1024 (q = 1 has its own): the odd H whose ray at
// H × pi / 1024 is nearest the arc tangent of the bin's middle, so that every direction
// of the bin lies within pi / 1024 + 1 / 2048 of that ray. The arc tangent is a series,
// taken about pi / 4 for q above tan(pi / 8), exact far beyond that need.
inline constexpr auto kOctantRays = [] {
  constexpr double kPi = std::numbers::pi;
  const auto series = [](double q) {  // atan(q) for |q| <= 0.42
    double sum = 0.0, power = q;
    for (int k = 1; k < 120; k += 2) {
      sum += (k % 4 == 1 ? power : -power) / k;
      power *= q * q;
    }
    return sum;
  };
  struct {
    int16_t h[1025];
  } table{};
  for (int b = 0; b <= 1024; ++b) {
    const double q = b == 1024 ? 1.0 : (b + 0.5) / 1024.0;
    const double angle = q <= 0.4142 ? series(q) : kPi / 4 - series((1.0 - q) / (1.0 + q));
    // The ray in the middle of the whole step the angle lies in.
    table.h[b] = static_cast<int16_t>(2 * static_cast<int>(angle * 512.0 / kPi) + 1);
  }
  return table;
}();

}  // namespace detail

// atan2(y, x) for (x, y) != (0, 0), to within 3e-15: the step ray nearest the direction
// (found by the octant and the ratio of the smaller to the larger coordinate), plus the
// arc tangent of the rest, at most pi / 1024 + 1 / 2048, where the series to u^7 is off
// by less than 1e-20.
inline double NearArcTangent(double x, double y) {
  const double ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  const bool steep = ay > ax;
  const double q = steep ? ax / ay : ay / ax;
  const int32_t first = detail::kOctantRays.h[static_cast<size_t>(q * 1024.0)];
  int32_t h = steep ? (x < 0 ? 512 + first : 512 - first) : (x < 0 ? 1024 - first : first);
  if (y < 0) h = -h;
  const size_t ray = static_cast<size_t>((h + 1025) / 2);
  const double c = kStepRays.cos[ray], s = kStepRays.sin[ray];
  const double u = (y * c - x * s) / (x * c + y * s), u2 = u * u;
  const double rest = u * (1.0 - u2 * (1.0 / 3.0 - u2 * (1.0 / 5.0 - u2 * (1.0 / 7.0))));
  return static_cast<double>(h) * (std::numbers::pi / 1024.0) + rest;
}

// cos(t) and sin(t) for |t| < 64, each to within 5e-15: the nearest step ray and the
// series of the rest (at most pi / 1024, off by less than 1e-20 after the δ^8 term). The
// error is that of t minus the ray's angle, a few units in the last place of t.
inline Direction NearCosSin(double t) {
  const int64_t ray = Nearest(t * (512.0 / std::numbers::pi) + 512.5);
  const double d = t - static_cast<double>(2 * ray - 1025) * (std::numbers::pi / 1024.0);
  const double d2 = d * d;
  const double cosD =
      1.0 - d2 * (1.0 / 2.0 - d2 * (1.0 / 24.0 - d2 * (1.0 / 720.0 - d2 * (1.0 / 40320.0))));
  const double sinD = d * (1.0 - d2 * (1.0 / 6.0 - d2 * (1.0 / 120.0 - d2 * (1.0 / 5040.0))));
  const size_t i = static_cast<size_t>(ray & 1023);
  const double c = kStepRays.cos[i], s = kStepRays.sin[i];
  return {c * cosD - s * sinD, s * cosD + c * sinD};
}

}  // namespace zdl
