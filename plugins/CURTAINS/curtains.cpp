// Curtains: folds from sine products across the columns, draped by a wave down the
// rows; where the wave folds over, a grey shadow replaces the pixel.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Curtains\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2000\r"
    "Par1=S,Frill 1,0,255,129\rPar2=S,Frill "
    "2,0,255,71\rPar3=S,Size,0,255,130\rPar4=S,Shade,0,255,197\r";

int32_t frill1, frill2, drape, shade;

void StoreParams(const zdl::Params& p) {
  frill1 = p.Int(1) * 10;
  frill2 = p.Int(2) * 40;
  drape = (255 - p.Int(3)) * 32;
  shade = p.Int(4);
}

void Render() {
  const int64_t d = zdl::HalfDiagonal();
  zdl::ForEachPixel([d](int32_t x, int32_t y, uint32_t source) {
    const int64_t fold =
        zdl::Sin(zdl::Cos(y * int64_t{drape} / d) - zdl::Sin(x * int64_t{drape} / d));
    const int64_t h = int64_t{zdl::Sin(x * int64_t{frill1} / d)} *
                          zdl::Cos(x * int64_t{frill2} / d) * fold / 780800 -
                      40;
    if ((h & 256) != 0) {
      const int32_t grey = zdl::Clamp255(shade - (h & 511) + 310);
      return zdl::Pack(grey, grey, grey);
    }
    return zdl::PackClamped(zdl::Red(source) + h - 110, zdl::Green(source) + h - 110,
                            zdl::Blue(source) + h - 110);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
