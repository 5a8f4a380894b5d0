// Pinwheel II: two twisted spoke waves about the centre, blended or differenced per
// channel, with an optional sine rule for red.
#include <algorithm>
#include <cstdlib>

#include "effect-pinwheel-1/pinwheel.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

// Paints a pattern from position alone, without reading the source pixel. StoreParams fills the
// globals that Render reads, and Render turns each polar position into two spoke waves and mixes
// them by rule bits and colour.
constexpr char kDescriptor[] =
    "Ver=2.1\rName=Pinwheel II\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4200\r"
    "Par1=C,Pattern A/B,1\rPar2=S,Spokes 1,1,24,9\rPar3=S,Spokes 2,1,24,3\rPar4=S,Twist 1,-8,8,-8\r"
    "Par5=S,Twist 2,-8,8,2\rPar6=S,Color Transform,1,8,8\rPar7=O,Color,5018BD\r";

int32_t pattern;
pinwheel::Settings settings;

void StoreParams(const zdl::Params& p) {
  pattern = p.Int(1);
  // The shared settings start at 2 because the pattern switch takes parameter 1.
  settings = pinwheel::Settings::Read(p, 2);
}

void Render() {
  zdl::ForEachPolarPixel([&](const zdl::Polar& at) {
    using pinwheel::Bit;
    const pinwheel::Settings& k = settings;
    const int64_t p1 = pinwheel::SpokeWave(at, k.spokes1, k.twist1),
                  p2 = pinwheel::SpokeWave(at, k.spokes2, k.twist2);
    const int64_t lo = std::min(p1, p2), hi = std::max(p1, p2), d = std::abs(p1 - p2);
    // A clear bit scales the waves' difference instead of blending: d = 100 with c = 80 gives 62.
    auto channel = [&](int bit, int32_t c) {
      return Bit(k.rules, bit) ? pinwheel::Blend(hi, lo, c) : (d * c) / 128;
    };
    // Red reaches the sine only with bit 2 clear and the pattern on. The added 32 keeps the
    // divisor above zero when colourR is 0.
    const int64_t red = Bit(k.rules, 2) || pattern == 0
                            ? channel(2, k.colourR)
                            : zdl::Sin((p1 * p2) / (k.colourR + 32)) / 2;
    return zdl::PackClamped(red, channel(1, k.colourG), channel(0, k.colourB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
