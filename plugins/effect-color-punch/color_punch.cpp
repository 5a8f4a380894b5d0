// Color Punch: blends each channel with a sample pulled in along the pixel's ray, by a
// weight that follows the angle and rings of the radius.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar_cells.h"
#include "frame/reciprocal.h"
#include "frame/sampling.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Punch\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2800\r"
    "Par1=S,Red,0,255,50\rPar2=S,Green,0,255,35\rPar3=S,Blue,0,255,34\rPar4=S,Red Mixup,0,255,67\r"
    "Par5=S,Green Mixup,0,255,26\rPar6=S,Blue Mixup,0,255,54\r";

int32_t shift[3], mixup[3];  // per channel: red, green, blue
// Per cell, each channel of the sample pulled in for that channel.
zdl::PolarCells<uint32_t> samples;

void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    shift[k] = p.Int(1 + k);
    mixup[k] = p.Int(4 + k);
  }
}

int32_t Channel(uint32_t p, int k) { return static_cast<int32_t>((p >> (16 - 8 * k)) & 0xFF); }

// A divisor of the blend for each g + 1 (g <= 1022).
constexpr auto kDivisors = [] {
  std::array<zdl::Reciprocal<20>, 1024> divisors{};
  for (size_t d = 1; d < divisors.size(); ++d)
    divisors[d] = zdl::Reciprocal<20>(static_cast<int64_t>(d));
  return divisors;
}();

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t w = record.width;
  int64_t pull[3];  // how far in along the ray each channel's sample lies
  for (int k = 0; k < 3; ++k) pull[k] = (w * shift[k]) / 640;
  const uint32_t* src = record.src;
  auto sample = [&](const zdl::Polar& at, int k) {
    return zdl::RayIndex(at.radius - pull[k], at.angle);
  };
  zdl::ForEachPixelOfCell(
      samples,
      [&](const zdl::Polar& at) {
        return std::array<size_t, 3>{sample(at, 0), sample(at, 1), sample(at, 2)};
      },
      [&](const zdl::Polar&, const std::array<size_t, 3>& at) {
        return zdl::Pack(Channel(src[at[0]], 0), Channel(src[at[1]], 1), Channel(src[at[2]], 2));
      },
      [&](uint32_t own, uint32_t pulled, const zdl::Polar& at) {
        const int64_t s = zdl::Sin(at.angle), rings = zdl::Cos(at.radius);
        int32_t value[3];
        for (int k = 0; k < 3; ++k) {
          // |rings - 2 mixup| <= 1022 and |s × 255 + 255 × (g - s + 1)| < 2^20
          const int64_t g = std::abs(rings - 2 * mixup[k]);
          value[k] = zdl::Clamp255(kDivisors[static_cast<size_t>(g + 1)].Divide(
              s * Channel(own, k) + Channel(pulled, k) * (g - s + 1)));
        }
        return zdl::Pack(value[0], value[1], value[2]);
      });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
