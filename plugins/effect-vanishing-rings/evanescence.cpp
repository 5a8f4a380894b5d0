// Evanescence: pulls the image in towards the centre in rings that grow wider
// outwards.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Evanescence\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2600\r"
    "Par1=S,Zoom,0,30,8\rPar2=S,Rings,0,40,20\r";

zdl::Values<int32_t, int32_t> values;
auto& [zoom, rings] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  // Zoom magnifies as it grows: at 0 the rim samples about the rim, each step pulls
  // the samples further in, and 30 has zoomed all the way into the centre pixel.
  const int64_t reach =
      zdl::Nearest(std::sqrt(static_cast<double>(zdl::HalfDiagonal())) * (30 - zoom) / 30.0);
  // The ring frequency is kept in single precision, as the effect always has.
  const float frequency =
      static_cast<float>((rings + 1) / std::sqrt(static_cast<double>(record.width)));
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const double r = zdl::CentreDistance(x, y);
    const zdl::Polar at = scan.At(x - cx, y - cy);
    const int64_t ring = zdl::Nearest(frequency * std::sqrt(r));
    // Both roundings are of values never negative: the quotient of 32-bit unsigned.
    const uint32_t pulled =
        static_cast<uint32_t>(zdl::Nearest(static_cast<double>(reach * at.radius) * frequency));
    const int64_t m = ring == 0 ? 0 : pulled / static_cast<uint32_t>(ring);
    return zdl::RayIndex(m, at.angle);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
