// Lighteater: two cosine waves driven by the previous pixel's neighbourhood sum bend
// the brightness, and a pixel picked by that sum and the brightness adds its colour.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/numeric.h"
#include "frame/red_box_sums.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Lighteater\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL2.HLP,1700\r"
    "Par1=S,Reflection 1,0,255,10\rPar2=S,Reflection 2,0,255,20\rPar3=S,Shine 1,0,255,163\r"
    "Par4=S,Shine 2,0,255,0\rPar5=S,Tonic 1,0,255,117\rPar6=S,Tonic "
    "2,0,255,96\rPar7=S,Hunger,0,255,35\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [reflection1, reflection2, shine1, shine2, tonic1, tonic2, hunger] = values;

int32_t Channel(int32_t v, int32_t level, int32_t picked, int32_t wave) {
  return zdl::Clamp255(v + tonic1 * (std::abs(v - level) - v + 66) / 255 +
                       std::abs(level - picked) * tonic2 / 255 + wave);
}

void Render() {
  const int32_t f1 = reflection1 * 19 / 255 + 1;
  const int32_t d1 = (-12 * shine1) / 255 + 15;  // 3..15
  const int32_t f2 = (-38 * reflection2) / 255 - 2;
  const int32_t d2 = 17 * shine2 / 255 - 20;  // -20..-3
  const EffectRecord& r = zdl::Record();
  // What the two cosine waves take off the brightness for each carried box sum, and
  // the wave for each sine step: both are the same few values for every pixel.
  static constexpr int32_t kSums = 9 * 255 + 1;
  int32_t bend[kSums];
  for (int32_t s = 0; s < kSums; ++s) bend[s] = zdl::Cos(f1 * s) / d1 + zdl::Cos(s * f2) / d2;
  int32_t waves[1024];
  for (int32_t a = 0; a < 1024; ++a) waves[a] = zdl::Sin(a) * hunger / 255;
  zdl::RedBoxSums<zdl::BoxEdge::Repeated> sums;
  int32_t carried = 0;  // the box sum of the previous processed pixel
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int32_t lum = zdl::Luminance(source);
    const int32_t level = lum - bend[carried];
    const int32_t sum = sums.At(x, y);
    const int32_t wave = waves[(level - sum) & 1023];
    carried = sum;
    const uint32_t picked =
        zdl::Source(sum < r.width - 1 ? sum : r.width - 1, lum < r.height - 1 ? lum : r.height - 1);
    return zdl::Pack(Channel(zdl::Red(source), level, zdl::Red(picked), wave),
                     Channel(zdl::Green(source), level, zdl::Green(picked), wave),
                     Channel(zdl::Blue(source), level, zdl::Blue(picked), wave));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
