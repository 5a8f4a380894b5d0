// Unreal Glow: a glow level that falls off with the distance from the centre, weighted
// by the channel sums, mixed in percent with the pixel.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Unreal Glow\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,1400\r"
    "Par1=S,Red Plus,0,255,11\rPar2=S,Green Plus,0,255,42\rPar3=S,Blue Plus,0,255,32\r"
    "Par4=S,Red Mult,0,255,6\rPar5=S,Green Mult,0,255,16\rPar6=S,Blue Mult,0,255,20\r"
    "Par7=S,Zap,0,255,81\rPar8=S,Mix,0,255,79\r";

int32_t plusR, plusG, plusB, multR, multG, multB, level, mix;

void StoreParams(const zdl::Params& p) {
  plusR = p.Int(1);
  plusG = p.Int(2);
  plusB = p.Int(3);
  multR = p.Int(4);
  multG = p.Int(5);
  multB = p.Int(6);
  level = (-257 * p.Int(7)) / 255 + 512;
  mix = p.Int(8);
}

void Render() {
  const int64_t falloff = 4 * static_cast<int64_t>(zdl::HalfDiagonal());
  zdl::ForEachPixel([falloff](int32_t x, int32_t y, uint32_t source) {
    // The products pass 32 bits on very large images.
    const int64_t r = zdl::Nearest(zdl::CentreDistance(x, y));
    const int64_t red = zdl::Red(source), green = zdl::Green(source), blue = zdl::Blue(source);
    const int64_t sum = red + green + blue;
    auto channel = [&](int64_t own, int32_t mult, int32_t plus) {
      return (mix * (level - r * mult * (sum + plus) / falloff) + own * (100 - mix)) / 100;
    };
    return zdl::PackClamped(channel(red, multR, plusR), channel(green, multG, plusG),
                            channel(blue, multB, plusB));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
