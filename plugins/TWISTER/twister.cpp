// Twister: every pixel slides along its ray and around the centre by the remainder of
// a square, which breaks the image into twisted rings.
#include <algorithm>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Twister\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1800\r"
    "Par1=S,Twistensity,0,99,30\r";

zdl::Values<int32_t> values;
auto& [twistensity] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t modulus =
      std::max<int64_t>(2, zdl::Nearest(twistensity * (zdl::HalfDiagonal() - 1) / 255.0 + 0.5 + 1));
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const zdl::Polar at = scan.At(x - cx, y - cy);
    const int64_t d = int64_t{at.radius} - at.angle;
    const int64_t k = (-d * d) % modulus;  // never positive
    return zdl::RayIndex(at.radius - k, at.angle - k);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
