// Radial Sinality: a sunburst of one radial and two angular sine waves, blue over a
// yellow base.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

// Draws a pattern from radius and angle alone: Render sums three sines and uses half the sum for
// all channels, with the yellow level added to red and green.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Radial Sinality\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,2500\r"
    "Par1=S,Zoom,0,255,46\rPar2=S,Angle 1,0,255,32\rPar3=S,Angle "
    "2,0,255,106\rPar4=S,Multiplier,0,255,39\r"
    "Par5=S,Yellow Color,0,255,94\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [zoom, angle1, angle2, multiplier, yellow] = values;

void Render() {
  const int64_t width = zdl::Record().width;
  zdl::ForEachPolarPixel([&](const zdl::Polar& at) {
    const int64_t u = at.radius, a = at.angle;
    // Dividing before the multiplier makes the phase jump in steps: with angle1 32 and multiplier
    // 39, angles 0 to 7 give 0 and angle 8 gives 39.
    const int64_t l = zdl::Sin(((((u * 255) / width) * zoom) / 255) * multiplier) +
                      zdl::Sin(((a * angle1) / 255) * multiplier) +
                      zdl::Sin(((a * angle2) / 255) * multiplier);
    const int64_t k = l >> 1;
    // Where k is negative, blue clamps to 0 and the yellow base darkens.
    return zdl::PackClamped(yellow + k, yellow + k, k);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
