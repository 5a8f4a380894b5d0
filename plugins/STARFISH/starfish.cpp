// Starfish: a star outline about the centre, dark on the outline and brightening with
// the distance from it.
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

// StoreParams unpacks the sliders and the colour into shared variables that Render reads. Render
// turns them into lengths and angles once, then shades each polar position by its distance from an
// outline that dips between petals. Angles count 1024 to the turn.
constexpr char kDescriptor[] =
    "Ver=2.1\rName=Starfish\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4000\r"
    "Par1=S,Outline Width,1,255,69\rPar2=S,Radius,0,255,187\rPar3=S,Rotation,0,255,133\r"
    "Par4=S,Softness,0,255,173\rPar5=S,Petals,0,255,136\rPar6=O,Color,4F6BDA\r";

int32_t outlineWidth, radius, rotation, softness, petals, colourR, colourG, colourB;

void StoreParams(const zdl::Params& p) {
  outlineWidth = p.Int(1);
  radius = p.Int(2);
  rotation = p.Int(3);
  softness = p.Int(4);
  petals = p.Int(5);
  const uint32_t colour = static_cast<uint32_t>(p.Int(6));
  colourR = zdl::Red(colour);
  colourG = zdl::Green(colour);
  colourB = zdl::Blue(colour);
}

void Render() {
  const double h = zdl::HalfDiagonal();
  const int64_t turn = zdl::Nearest(rotation * 1024 / 255.0 + 0.5);
  const int64_t starRadius = zdl::Nearest(h * radius / 255.0 + 0.5);
  if (outlineWidth < 4) outlineWidth = 4;
  const int64_t ramp = zdl::Nearest(h * outlineWidth / 255.0 + 0.5);  // at least 1
  const int64_t count = zdl::Nearest(petals * 31 / 255.0 + 0.5 + 1);
  const int64_t petal = 1024 / count, halfPetal = petal / 2;
  // Runs from halfPetal at softness 0, where the outline falls to the centre between petals, to
  // 512 at softness 255, where a halfPetal of 28 dips it by only 28/512 of the radius.
  const int64_t roundness =
      zdl::Nearest((-(softness * (halfPetal - 512))) / 255.0 + 0.5 + halfPetal);  // > 0
  zdl::ForEachPolarPixel([&](const zdl::Polar& at) {
    // The 1024 keeps the dividend of % from going negative for angles down to -1024. 0 is a
    // petal's middle, halfPetal its edge.
    const int64_t fromTip = std::abs(((at.angle + turn + 1024) % petal) - halfPetal);
    const int64_t fromOutline =
        std::abs(at.radius - starRadius - (-(starRadius * fromTip)) / roundness);
    // Reaches the chosen colour at distance ramp and exceeds it beyond, hence PackClamped.
    auto shade = [&](int64_t k) { return (fromOutline * k) / ramp; };
    return zdl::PackClamped(shade(colourR), shade(colourG), shade(colourB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
