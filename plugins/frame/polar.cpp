// The exact computations behind the scan: ToPolar and the boundary directions.
#include "frame/polar.h"

#include <cmath>
#include <numbers>

namespace zdl {

PolarScan::Boundary PolarScan::Boundary::Halfway(int64_t step, int64_t side) {
    const double angle = static_cast<double>(2 * step + side) * (std::numbers::pi / 1024.0);
    return {std::cos(angle), std::sin(angle)};
}

Polar PolarScan::Restart(int64_t dx, int64_t dy) {
    at_ = ToPolar(dx, dy);
    dx_ = dx;
    dy_ = dy;
    tracking_ = dy != 0 && dx > -kLimit && dx < kLimit && dy > -kLimit && dy < kLimit;
    if (tracking_) {
        n_ = dx * dx + dy * dy;
        lower_ = Boundary::Halfway(at_.angle, -1);
        upper_ = Boundary::Halfway(at_.angle, 1);
    }
    return at_;
}

}  // namespace zdl
