// Radial Shoved: the pixel averaged with two samples shoved in and out along its ray
// from the image centre.
#include <array>
#include <cstddef>

#include "frame/effect.h"
#include "frame/polar_cells.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

// Blurs the image along rays from its centre. Pixels of one polar cell share the same two samples,
// so the work is split in three: find the sample indices, sum the samples, then add each pixel's
// own colour and divide.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Radial Shoved\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1800\r"
    "Par1=S,Push Out Factor,0,255,190\r";

zdl::Values<int32_t> values;
auto& [pushOut] = values;
zdl::PolarCells<uint32_t> sampleSums;  // of the two samples of each cell

void Render() {
  const EffectRecord& record = zdl::Record();
  const int32_t cx = record.width >> 1;
  // The push grows with the image width, and the added 1 keeps it from being zero. With pushOut
  // 190 and cx 400 the steps give 237, then 92, then 93.
  const int64_t push = int64_t{pushOut} * cx / 320 * 99 / 255 + 1;
  const uint32_t* src = record.src;
  auto outer = [&](const zdl::Polar& at) { return zdl::RayIndex(at.radius + push, at.angle); };
  // The radius passed here is negative for cells closer to the centre than push.
  auto inner = [&](const zdl::Polar& at) { return zdl::RayIndex(at.radius - push, at.angle); };
  zdl::ForEachPixelOfCell(
      sampleSums,
      [&](const zdl::Polar& at) {
        return std::array<size_t, 2>{outer(at), inner(at)};
      },
      [&](const zdl::Polar&, const std::array<size_t, 2>& at) {
        const uint32_t o = src[at[0]], i = src[at[1]];
        // Two channels add up to as much as 510, too much for 8 bits, hence the SampleSums
        // packing.
        return zdl::SampleSums::Pack(zdl::Red(o) + zdl::Red(i), zdl::Green(o) + zdl::Green(i),
                                     zdl::Blue(o) + zdl::Blue(i));
      },
      [](uint32_t source, uint32_t sums, const zdl::Polar&) {
        using zdl::SampleSums;
        // The pixel's own colour joins only here because it differs within a cell, while the sums
        // do not.
        return zdl::PackClamped((SampleSums::Red(sums) + zdl::Red(source)) / 3,
                                (SampleSums::Green(sums) + zdl::Green(source)) / 3,
                                (SampleSums::Blue(sums) + zdl::Blue(source)) / 3);
      });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
