// Angle steps of directions given in any order: Nearest(atan2(y, x) * 512 / pi), decided by
// sign tests against the directions halfway between two steps, starting from the last
// answer; the arc tangent itself only where those tests cannot decide.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "frame/numeric.h"

namespace zdl {

namespace angle_steps_detail {

// cos and sin of (2 i - 1025) × pi / 1024, the direction between steps i - 513 and i - 512,
// for i = 0..1025. Each one is the one below it turned by pi / 512, from pi / 1024 upwards;
// the other half is its mirror image. After 512 turns the error stays below 1e-12, far
// inside the margin of the side tests.
struct Halfways {
  double cos[1026], sin[1026];
};

constexpr Halfways MakeHalfways() {
  constexpr double h = std::numbers::pi / 1024.0, h2 = h * h;
  // The series of cos and sin at pi / 1024 end far below the last bit.
  constexpr double c = 1.0 - h2 / 2.0 * (1.0 - h2 / 12.0 * (1.0 - h2 / 30.0)),
                   s = h * (1.0 - h2 / 6.0 * (1.0 - h2 / 20.0 * (1.0 - h2 / 42.0)));
  constexpr double turnCos = c * c - s * s, turnSin = 2.0 * s * c;
  Halfways table{};
  table.cos[513] = c;
  table.sin[513] = s;
  for (size_t i = 514; i <= 1025; ++i) {
    table.cos[i] = table.cos[i - 1] * turnCos - table.sin[i - 1] * turnSin;
    table.sin[i] = table.sin[i - 1] * turnCos + table.cos[i - 1] * turnSin;
  }
  for (size_t i = 0; i <= 512; ++i) {
    table.cos[i] = table.cos[1025 - i];
    table.sin[i] = -table.sin[1025 - i];
  }
  return table;
}

inline constexpr Halfways kHalfways = MakeHalfways();

}  // namespace angle_steps_detail

class AngleSteps {
 public:
  // Nearest(atan2(y, x) * 512 / pi), and 0 for (0, 0). x and y are whole numbers of
  // magnitude below 2^52, so that the side tests are exact to far within their margin.
  int32_t Of(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0;
    const angle_steps_detail::Halfways& halfway = angle_steps_detail::kHalfways;
    // The sign of cos(b) y - sin(b) x is the side of the direction b the offset lies on.
    // Within the margin (far beyond the rounding error of both computations) the arc
    // tangent decides.
    const double margin = (std::fabs(x) + std::fabs(y)) * 1e-9;
    int32_t step = last_;
    for (int moves = 0; moves <= kMaxMoves; ++moves) {
      const size_t below = static_cast<size_t>(step + 512);
      const double fromBelow = halfway.cos[below] * y - halfway.sin[below] * x;
      if (fromBelow < margin) {
        if (fromBelow > -margin || step == -512) break;
        --step;
        continue;
      }
      const double toAbove = halfway.cos[below + 1] * y - halfway.sin[below + 1] * x;
      if (toAbove > -margin) {
        if (toAbove < margin || step == 512) break;
        ++step;
        continue;
      }
      // Steps 512 and -512 share their direction; the arc tangent gives -512 only below
      // the x axis.
      if ((step == 512 && std::signbit(y)) || (step == -512 && !std::signbit(y))) break;
      last_ = step;
      return step;
    }
    last_ = Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi);
    return last_;
  }

 private:
  // Beyond a few steps from the last answer the arc tangent is quicker.
  static constexpr int kMaxMoves = 4;
  int32_t last_ = 0;
};

}  // namespace zdl
