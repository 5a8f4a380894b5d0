// The exact computations behind the scan: ToPolar and the boundary directions.
#include "frame/polar.h"

#include <cstddef>
#include <numbers>

namespace zdl {

namespace {

// cos and sin by their series about the nearest multiple of pi / 2, at compile time:
// far more exact than the margin of the side tests needs.
struct Series {
  static constexpr double Power(double x, int n) { return n == 0 ? 1.0 : x * Power(x, n - 1); }
  static constexpr double Taylor(
      double x, int first) {  // x^first / first! - x^(first + 2) / (first + 2)! + ...
    double sum = 0.0, term = Power(x, first);
    for (int n = 1; n <= first; ++n) term /= n;
    for (int k = first; k < first + 40; k += 2) {
      sum += term;
      term *= -x * x / ((k + 1) * (k + 2));
    }
    return sum;
  }
};

// The boundaries below and above every angle step -512..512.
constexpr int32_t kSteps = 1025;
constexpr auto kBoundaries = [] {
  struct {
    double cos[kSteps + 1], sin[kSteps + 1];
  } table{};
  for (int32_t i = 0; i <= kSteps; ++i) {
    // (2 (i - 512) - 1) × pi / 1024 = quarter × pi / 2 + rest
    const int32_t halfSteps = 2 * (i - 512) - 1;  // in units of pi / 1024
    const int32_t quarter = (halfSteps + 512 * 4 + 256) / 512 - 4;
    const double rest = (halfSteps - quarter * 512) * (std::numbers::pi / 1024.0);
    const double c = Series::Taylor(rest, 0), s = Series::Taylor(rest, 1);
    switch ((quarter % 4 + 4) % 4) {
      case 0:
        table.cos[i] = c;
        table.sin[i] = s;
        break;
      case 1:
        table.cos[i] = -s;
        table.sin[i] = c;
        break;
      case 2:
        table.cos[i] = -c;
        table.sin[i] = -s;
        break;
      default:
        table.cos[i] = s;
        table.sin[i] = -c;
        break;
    }
  }
  return table;
}();

}  // namespace

const Rays kStepRays{kBoundaries.cos, kBoundaries.sin, kSteps};

Polar PolarScan::Restart(int64_t dx, int64_t dy) {
  at_ = ToPolar(dx, dy);
  dx_ = dx;
  dy_ = dy;
  tracking_ = dy != 0 && dx > -kLimit && dx < kLimit && dy > -kLimit && dy < kLimit;
  if (tracking_) n_ = dx * dx + dy * dy;
  return at_;
}

}  // namespace zdl
