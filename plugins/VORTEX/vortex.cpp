// Vortex: turns the image about its centre, most at the centre and not at all at the
// corners.
#include <cmath>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Vortex\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1500\r"
    "Par1=S,Angle,-999,999,90\r";

int32_t angle;  // Angle / 64 radians of turn at the centre

void StoreParams(const zdl::Params& p) { angle = p.Int(1); }

// The twist keeps its lengths and angles in single precision: each named value is
// worked out in double and then stored as a float, so the sampled positions are those
// of the effect's float arithmetic.
void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const double w = record.width, h = record.height;
  const float corner = static_cast<float>(std::sqrt(w * w + h * h) * 0.5);
  const double corner2 = static_cast<double>(corner) * corner;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
    const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
    const float theta = dx == 0.0 && dy == 0.0 ? 0.0f : static_cast<float>(std::atan2(dy, dx));
    const double fade = static_cast<double>(corner) - r;
    const float turned = static_cast<float>(theta - angle * (fade * fade) / corner2 * 0.015625);
    return zdl::ClampedIndex(zdl::Nearest(r * std::cos(static_cast<double>(turned)) + cx),
                             zdl::Nearest(r * std::sin(static_cast<double>(turned)) + cy));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
