// Spyrozag: pushes every pixel outwards along its ray by a remainder of its angle's
// square, which draws zigzag spokes about the centre.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Spyrozag\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,400\r"
    "Par1=S,Amplitude,1,100,40\r";

zdl::Values<int32_t> values;
auto& [amplitude] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t modulus = (amplitude * 179) / 255 + 1;
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const zdl::Polar at = scan.At(x - cx, y - cy);
    const int64_t k = std::abs(at.angle - 512);
    return zdl::RayIndex(at.radius + (k * k) % modulus, at.angle);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
