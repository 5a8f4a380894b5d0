// Color Pushout: each channel adds the pixel to two samples on its own ray, pushed in
// and out by a per-channel distance, and divides the sum.
#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/effect.h"
#include "frame/polar_cells.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Pushout\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1800\r"
    "Par1=S,Red,0,255,236\rPar2=S,Green,0,255,157\rPar3=S,Blue,0,255,70\rPar4=S,Divider,1,5,3\r";

zdl::Values<int32_t[3], int32_t> values;
auto& [offsets, divider] = values;     // offsets: red, green, blue
zdl::PolarCells<uint32_t> sampleSums;  // outer + inner sample of each channel, per cell

void Render() {
  const EffectRecord& record = zdl::Record();
  int64_t push[3];  // radial distance per channel, scaled by the image width
  for (int c = 0; c < 3; ++c) push[c] = int64_t{record.width} * (offsets[c] * 9 / 255 + 1) / 64;
  // A channel's result for each sum of three channel values.
  uint8_t divided[3 * 255 + 1];
  for (int32_t sum = 0; sum <= 3 * 255; ++sum)
    divided[sum] = static_cast<uint8_t>(zdl::Clamp255(sum / divider));
  const uint32_t* src = record.src;
  auto outer = [&](const zdl::Polar& at, int c) {
    return zdl::RayIndex(at.radius + push[c], at.angle);
  };
  auto inner = [&](const zdl::Polar& at, int c) {
    return zdl::RayIndex(at.radius - push[c], at.angle);
  };
  zdl::ForEachPixelOfCell(
      sampleSums,
      [&](const zdl::Polar& at) {
        std::array<size_t, 6> all;
        for (int c = 0; c < 3; ++c) {
          all[2 * c] = outer(at, c);
          all[2 * c + 1] = inner(at, c);
        }
        return all;
      },
      [&](const zdl::Polar&, const std::array<size_t, 6>& at) {
        int32_t sum[3];
        for (int c = 0; c < 3; ++c) {
          const int shift = 16 - 8 * c;
          sum[c] = static_cast<int32_t>(((src[at[2 * c]] >> shift) & 0xFF) +
                                        ((src[at[2 * c + 1]] >> shift) & 0xFF));
        }
        return zdl::SampleSums::Pack(sum[0], sum[1], sum[2]);
      },
      [&](uint32_t source, uint32_t sums, const zdl::Polar&) {
        using zdl::SampleSums;
        return zdl::Pack(divided[zdl::Red(source) + SampleSums::Red(sums)],
                         divided[zdl::Green(source) + SampleSums::Green(sums)],
                         divided[zdl::Blue(source) + SampleSums::Blue(sums)]);
      });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
