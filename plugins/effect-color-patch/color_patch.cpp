// Color Patch: two sine waves, along the anti-diagonal and the vertical, mixed into each
// channel by a weight and a divisor of its own.
#include <cmath>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Patch\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,600\r"
    "Par1=S,X,0,255,47\rPar2=S,Y,0,255,62\rPar3=S,Red 1,0,255,12\rPar4=S,Red 2,1,255,49\r"
    "Par5=S,Green 1,0,255,22\rPar6=S,Green 2,1,255,23\rPar7=S,Blue 1,0,255,34\rPar8=S,Blue "
    "2,1,255,20\r";

struct Mix {
  int32_t weight, divisor;
};
Mix mixR, mixG, mixB;
int32_t frequencyX, frequencyY;

void StoreParams(const zdl::Params& p) {
  frequencyX = p.Int(1);
  frequencyY = p.Int(2);
  mixR = {p.Int(3), p.Int(4)};
  mixG = {p.Int(5), p.Int(6)};
  mixB = {p.Int(7), p.Int(8)};
}

// sin[nearest(sqrt(f × v × v))]. The square passes 32 bits on tall images, so it is
// formed in 64 bits, where it can never turn negative.
int32_t Wave(int32_t frequency, int64_t v) {
  return zdl::Sin(zdl::Nearest(std::sqrt(static_cast<double>(frequency * v * v))));
}

int32_t Channel(int32_t own, int32_t f, const Mix& mix) {
  return zdl::Clamp255((own * (mix.divisor - mix.weight) + f * mix.weight) / mix.divisor);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t width = record.width, height = record.height;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int64_t u = (width - x - y) * 640 / width;
    const int64_t w = (height - y) * 640 / width;
    const int32_t f = Wave(frequencyX, u) - Wave(frequencyY, w);
    return zdl::Pack(Channel(zdl::Red(source), f, mixR), Channel(zdl::Green(source), f, mixG),
                     Channel(zdl::Blue(source), f, mixB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
