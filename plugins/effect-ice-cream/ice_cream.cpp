// Ice Cream: a swirl of rings and angles modulated by the red channel; where the wave
// folds over, the cream colour shows, elsewhere the pixel is darkened by it.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Ice Cream\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,800\r"
    "Par1=S,Angle,0,359,180\rPar2=S,Size,0,255,16\rPar3=S,Transp,0,160,20\rPar4=O,Cream "
    "Color,70D0F0\r";

int32_t swirl, rings, transparency;
uint32_t cream;

void StoreParams(const zdl::Params& p) {
  swirl = p.Int(1) * 1023 / 359 - 512;
  rings = 99 * p.Int(2);
  transparency = -p.Int(3) - 106;
  cream = static_cast<uint32_t>(p.Int(4));
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t d = zdl::HalfDiagonal();
  zdl::PolarScan scan;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar polar = scan.At(x - (record.width >> 1), y - (record.height >> 1));
    const int64_t b = rings * int64_t{polar.radius} / d;
    const int64_t e = int64_t{zdl::Sin(b - swirl)} * zdl::Cos(b - polar.angle) *
                      zdl::Cos(transparency + zdl::Red(source)) / 562000;
    if ((e & 256) != 0) {
      const int64_t g = 350 - (e & 511);
      return zdl::PackClamped(zdl::Red(cream) + g, zdl::Green(cream) + g, zdl::Blue(cream) + g);
    }
    const int64_t g = e - 150;
    return zdl::PackClamped(zdl::Red(source) + g, zdl::Green(source) + g, zdl::Blue(source) + g);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
