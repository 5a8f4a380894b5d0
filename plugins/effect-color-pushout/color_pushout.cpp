// Color Pushout: each channel adds the pixel to two samples on its own ray, pushed in
// and out by a per-channel distance, and divides the sum.
#include <array>
#include <cstdint>

#include "frame/effect.h"
#include "frame/polar.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Pushout\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1800\r"
    "Par1=S,Red,0,255,236\rPar2=S,Green,0,255,157\rPar3=S,Blue,0,255,70\rPar4=S,Divider,1,5,3\r";

int32_t offsets[3];  // red, green, blue
int32_t divider;

void StoreParams(const zdl::Params& p) {
  for (int c = 0; c < 3; ++c) offsets[c] = p.Int(c + 1);
  divider = p.Int(4);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  int64_t push[3];  // radial distance per channel, scaled by the image width
  for (int c = 0; c < 3; ++c) push[c] = int64_t{record.width} * (offsets[c] * 9 / 255 + 1) / 64;
  // A channel's result for each sum of three channel values.
  uint8_t divided[3 * 255 + 1];
  for (int32_t sum = 0; sum <= 3 * 255; ++sum)
    divided[sum] = static_cast<uint8_t>(zdl::Clamp255(sum / divider));
  // The two samples of each channel depend on the polar coordinates alone, which
  // neighbours often share.
  zdl::PolarScan scan;
  zdl::PolarMemo<std::array<int32_t, 3>> samples;  // outer + inner, per channel
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar at = scan.At(x - (record.width >> 1), y - (record.height >> 1));
    const std::array<int32_t, 3> sums = samples.Get(at, [&](const zdl::Polar& ray) {
      std::array<int32_t, 3> sum;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const uint32_t outer = zdl::SampleOnRay(ray.radius + push[c], ray.angle);
        const uint32_t inner = zdl::SampleOnRay(ray.radius - push[c], ray.angle);
        sum[c] = static_cast<int32_t>(((outer >> shift) & 0xFF) + ((inner >> shift) & 0xFF));
      }
      return sum;
    });
    return zdl::Pack(divided[zdl::Red(source) + sums[0]], divided[zdl::Green(source) + sums[1]],
                     divided[zdl::Blue(source) + sums[2]]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
