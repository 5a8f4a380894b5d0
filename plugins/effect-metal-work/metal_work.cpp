// Metalwork: two sine waves over the brightness give a metallic level, spread over the
// channels with a share of the pixel's colour.
#include <algorithm>

#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

// StoreParams derives the wave frequencies and divisors ahead of the pixel loop; Render bends each
// pixel's brightness into a level e, then mixes plain e with the pixel's colour scaled by e.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Metalwork\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,400\r"
    "Par1=S,Reflection 1,0,255,45\rPar2=S,Reflection 2,0,255,159\rPar3=S,Shine 1,0,255,205\r"
    "Par4=S,Shine 2,0,255,210\rPar5=S,Colorize,0,255,99\r";

int32_t frequency1, frequency2, divisor1, divisor2, colorize;

void StoreParams(const zdl::Params& p) {
  frequency1 = p.Int(1) * 15 / 255 + 5;
  frequency2 = p.Int(2) * 20 / 255 + 10;
  // More shine means a smaller divisor and a stronger wave: 205 gives -3485 / 255 = -13, hence 7.
  // The slider's top still leaves 3, so Render has no zero divisor.
  divisor1 = (-17 * p.Int(3)) / 255 + 20;  // 3..20
  divisor2 = (-14 * p.Int(4)) / 255 + 17;  // 3..17
  colorize = p.Int(5);
}

void Render() {
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    const int32_t r = zdl::Red(source), g = zdl::Green(source), b = zdl::Blue(source);
    const int32_t lum = zdl::Luminance(source);
    const int32_t e =
        lum - (zdl::Sin(lum * frequency1) / divisor1 + zdl::Sin(lum * frequency2) / divisor2);
    // Adding z lifts the largest channel to 255: 200, 150, 100 become 255, 205, 155, so that
    // channel stays near e at every colorize.
    const int32_t z = 255 - std::max({r, g, b});
    const int32_t grey = (255 - colorize) * e / 255;
    auto channel = [&](int32_t c) { return zdl::Clamp255(grey + (z + c) * colorize * e / 65025); };
    return zdl::Pack(channel(r), channel(g), channel(b));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
