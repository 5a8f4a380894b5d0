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

// atan2(y, x) for (x, y) != (0, 0) in ToPolar's angle step `step`, to within 3e-15: the
// ray below the step plus the arc tangent of the rest u, at most tan(pi / 512) < 0.0062,
// where the series to u^5 is off by less than 5e-17. The terms are grouped to shorten
// the chain of dependent steps.
inline double NearArcTangent(double x, double y, int32_t step) {
  const size_t ray = static_cast<size_t>(step + 512);
  const double c = kStepRays.cos[ray], s = kStepRays.sin[ray];
  const double u = (y * c - x * s) / (x * c + y * s), u2 = u * u;
  const double rest = u * ((1.0 - u2 * (1.0 / 3.0)) + u2 * u2 * (1.0 / 5.0));
  return static_cast<double>(2 * step - 1) * (std::numbers::pi / 1024.0) + rest;
}

// cos(t) and sin(t) for |t| < 20, each to within 5e-15: the nearest step ray and the
// series of the rest d, at most pi / 1024 (to d^6 and d^5, off by less than 1e-20). The
// error is mostly that of the ray's angle, half a unit in the last place of t.
inline Direction NearCosSin(double t) {
  const int64_t ray = Nearest(t * (512.0 / std::numbers::pi) + 512.5);
  const double d = t - static_cast<double>(2 * ray - 1025) * (std::numbers::pi / 1024.0);
  const double d2 = d * d, d4 = d2 * d2;
  const double cosD = (1.0 - d2 * (1.0 / 2.0)) + d4 * (1.0 / 24.0 - d2 * (1.0 / 720.0));
  const double sinD = d * ((1.0 - d2 * (1.0 / 6.0)) + d4 * (1.0 / 120.0));
  const size_t i = static_cast<size_t>(ray & 1023);
  const double c = kStepRays.cos[i], s = kStepRays.sin[i];
  return {c * cosD - s * sinD, s * cosD + c * sinD};
}

}  // namespace zdl
