// Angle steps of directions given in any order: Nearest(atan2(y, x) * 512 / pi), found by
// following the step sectors from the last answer; the arc tangent itself only where
// those side tests cannot decide.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "frame/numeric.h"
#include "frame/polar.h"

namespace zdl {

class AngleSteps {
 public:
  // Nearest(atan2(y, x) * 512 / pi), and 0 for (0, 0). x and y are whole numbers of
  // magnitude below 2^52, so that the side tests are exact to far within their margin.
  int32_t Of(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0;
    int32_t sector = last_ + 512;
    // Steps 512 and -512 share their direction; the arc tangent gives -512 only below the
    // x axis.
    if (FollowSector(kStepRays, x, y, sector) && (sector != 1024 || !std::signbit(y)) &&
        (sector != 0 || std::signbit(y))) {
      last_ = sector - 512;
    } else {
      last_ = Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi);
    }
    return last_;
  }

 private:
  int32_t last_ = 0;
};

}  // namespace zdl
