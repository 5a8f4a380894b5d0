// Neon: the grey part of each pixel (its smallest channel) is tinted by the neon colour,
// the rest kept, and the whole boosted in fifths.
#include <algorithm>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Neon\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1300\r"
    "Par1=S,Boost,1,30,8\rPar2=O,Neon Color,303080\r";

int32_t boost, tintR, tintG, tintB;

void StoreParams(const zdl::Params& p) {
  boost = p.Int(1);
  const uint32_t tint = static_cast<uint32_t>(p.Int(2));
  tintR = zdl::Red(tint);
  tintG = zdl::Green(tint);
  tintB = zdl::Blue(tint);
}

// c >= m, so the value is never negative.
int32_t Channel(int32_t c, int32_t m, int32_t tint) {
  return zdl::Clamp255((m * tint / 128 + c - m) * boost / 5);
}

void Render() {
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    const int32_t r = zdl::Red(source), g = zdl::Green(source), b = zdl::Blue(source);
    const int32_t m = std::min({r, g, b});
    return zdl::Pack(Channel(r, m, tintR), Channel(g, m, tintG), Channel(b, m, tintB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
