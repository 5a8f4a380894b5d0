// Color Punch: blends each channel with a sample pulled in along the pixel's ray, by a
// weight that follows the angle and rings of the radius.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Punch\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2800\r"
    "Par1=S,Red,0,255,50\rPar2=S,Green,0,255,35\rPar3=S,Blue,0,255,34\rPar4=S,Red Mixup,0,255,67\r"
    "Par5=S,Green Mixup,0,255,26\rPar6=S,Blue Mixup,0,255,54\r";

zdl::Values<int32_t[3], int32_t[3]> values;
auto& [shift, mixup] = values;  // per channel: red, green, blue

int32_t Channel(uint32_t p, int k) { return static_cast<int32_t>((p >> (16 - 8 * k)) & 0xFF); }

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1, w = record.width;
  zdl::PolarScan scan;
  zdl::ForEachPixel([=, &scan](int32_t x, int32_t y, uint32_t own) {
    const zdl::Polar at = scan.At(x - cx, y - cy);
    const int64_t s = zdl::Sin(at.angle), rings = zdl::Cos(at.radius);
    int32_t value[3];
    for (int k = 0; k < 3; ++k) {
      const int64_t g = std::abs(rings - 2 * mixup[k]);
      const uint32_t sample = zdl::SampleOnRay(at.radius - (w * shift[k]) / 640, at.angle);
      value[k] = zdl::Clamp255((s * Channel(own, k) + Channel(sample, k) * (g - s + 1)) / (g + 1));
    }
    return zdl::Pack(value[0], value[1], value[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
