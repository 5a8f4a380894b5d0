// Radial Shoved: the pixel averaged with two samples shoved in and out along its ray
// from the image centre.
#include "frame/effect.h"
#include "frame/polar.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Radial Shoved\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1800\r"
    "Par1=S,Push Out Factor,0,255,190\r";

int32_t pushOut;

void StoreParams(const zdl::Params& p) { pushOut = p.Int(1); }

void Render() {
  const EffectRecord& record = zdl::Record();
  const int32_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t push = int64_t{pushOut} * cx / 320 * 99 / 255 + 1;
  zdl::PolarScan scan;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar at = scan.At(x - cx, y - cy);
    const uint32_t outer = zdl::SampleOnRay(at.radius + push, at.angle);
    const uint32_t inner = zdl::SampleOnRay(at.radius - push, at.angle);
    return zdl::PackClamped((zdl::Red(outer) + zdl::Red(source) + zdl::Red(inner)) / 3,
                            (zdl::Green(outer) + zdl::Green(source) + zdl::Green(inner)) / 3,
                            (zdl::Blue(outer) + zdl::Blue(source) + zdl::Blue(inner)) / 3);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
