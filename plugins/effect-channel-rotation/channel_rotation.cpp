// Channel Rotation: each colour channel comes from its own copy of the image, turned
// about the centre and shrunk towards it.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Channel Rotation\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2700\r"
    "Par1=S,Red Angle,0,255,43\rPar2=S,Green Angle,0,255,18\rPar3=S,Blue Angle,0,255,212\r"
    "Par4=S,Red Size,0,255,19\rPar5=S,Green Size,0,255,19\rPar6=S,Blue Size,0,255,19\r";

// Per channel (red, green, blue): the turn in table steps and the radius divisor.
int32_t turn[3], shrink[3];

void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    turn[k] = (p.Int(1 + k) * 1024) / 255;
    shrink[k] = (p.Int(4 + k) * 24) / 256 + 1;
  }
}

void Render() {
  zdl::ForEachPolarPixel([&](const zdl::Polar& at) {
    auto sample = [&](int k) {
      return zdl::SampleOnRay(at.radius / shrink[k], turn[k] + at.angle);
    };
    return zdl::Pack(zdl::Red(sample(0)), zdl::Green(sample(1)), zdl::Blue(sample(2)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
