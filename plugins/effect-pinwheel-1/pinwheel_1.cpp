// Pinwheel I: two twisted spoke waves about the centre, mixed by a colour.
#include <algorithm>

#include "effect-pinwheel-1/pinwheel.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Pinwheel I\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4100\r"
    "Par1=S,Spokes 1,1,24,9\rPar2=S,Spokes 2,1,24,3\rPar3=S,Twist 1,-8,8,-8\rPar4=S,Twist "
    "2,-8,8,2\r"
    "Par5=S,Color Transform,1,16,8\rPar6=O,Color,D2B86D\r";

pinwheel::Settings settings;

void StoreParams(const zdl::Params& p) { settings = pinwheel::Settings::Read(p, 1); }

void Render() {
  zdl::ForEachPolarPixel([&](const zdl::Polar& at) {
    using pinwheel::Bit;
    const pinwheel::Settings& k = settings;
    const int64_t p1 = pinwheel::SpokeWave(at, k.spokes1, k.twist1),
                  p2 = pinwheel::SpokeWave(at, k.spokes2, k.twist2);
    const int64_t lo = std::min(p1, p2), hi = std::max(p1, p2);
    // Bits 2..0 pick the first blend operand of red, green, blue; bits 5..3 the second.
    auto channel = [&](int firstBit, int32_t c) {
      return pinwheel::Blend(Bit(k.rules, firstBit) ? hi : p2 - p1,
                             Bit(k.rules, firstBit + 3) ? lo : p1 - p2, c);
    };
    return zdl::PackClamped(channel(2, k.colourR), channel(1, k.colourG), channel(0, k.colourB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
