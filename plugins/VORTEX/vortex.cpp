// Vortex: turns the image about its centre, most at the centre and not at all at the
// corners.
#include <cmath>

#include "frame/effect.h"
#include "frame/near_trig.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Vortex\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1500\r"
    "Par1=S,Angle,-999,999,90\r";

// angle: Angle / 64 radians of turn at the centre
zdl::Values<int32_t> values;
auto& [angle] = values;

// float(atan2(y, x)) off the centre. The series value is within 3e-15 of libm's: when
// both ends of a band ten times wider round to the same float, so does libm's value.
float FloatAngle(double x, double y, int32_t step) {
  const double near = zdl::NearArcTangent(x, y, step);
  const float below = static_cast<float>(near - 1e-12), above = static_cast<float>(near + 1e-12);
  return below == above ? below : static_cast<float>(std::atan2(y, x));
}

// The twist keeps its lengths and angles in single precision: each named value is
// worked out in double and then stored as a float, so the sampled positions are those
// of the effect's float arithmetic.
void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const double w = record.width, h = record.height;
  const float corner = static_cast<float>(std::sqrt(w * w + h * h) * 0.5);
  const double corner2 = static_cast<double>(corner) * corner;
  const double centreX = static_cast<double>(cx), centreY = static_cast<double>(cy);
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
    const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const float theta =
        dx == 0.0 && dy == 0.0 ? 0.0f : FloatAngle(dx, dy, scan.At(x - cx, y - cy).angle);
    const double fade = static_cast<double>(corner) - r;
    const float turned = static_cast<float>(theta - angle * (fade * fade) / corner2 * 0.015625);
    // |turned| < pi + 999 / 64, so the series' cosine and sine are within 5e-15 of libm's,
    // and the positions within r × 1e-14 and their rounding: a position at least a band
    // of 1e-11 (r + centre) inside its pixel's rounding interval shows libm's rounds to
    // the same pixel.
    const double t = static_cast<double>(turned), radius = r;
    const zdl::Direction near = zdl::NearCosSin(t);
    const double nearX = radius * near.cos + centreX, nearY = radius * near.sin + centreY;
    const double band = (radius + centreX + centreY + 1.0) * 1e-11;
    int32_t px = zdl::Nearest(nearX), py = zdl::Nearest(nearY);
    if (!(std::abs(nearX - px) < 0.5 - band && std::abs(nearY - py) < 0.5 - band)) {
      px = zdl::Nearest(r * std::cos(t) + centreX);
      py = zdl::Nearest(r * std::sin(t) + centreY);
    }
    return zdl::ClampedIndex(px, py);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
