// Metallic Onion: the brightness folded into bands by a remainder, mixed with a share
// of the pixel's colour.
#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Metallic Onion\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,1900\r"
    "Par1=S,Corrosion,0,254,177\rPar2=S,Color,0,255,53\r";

int32_t corrosion, colour;

void StoreParams(const zdl::Params& p) {
  corrosion = p.Int(1);
  colour = p.Int(2);
}

int32_t Channel(int32_t c, int32_t g, int32_t h) {
  return zdl::Clamp255((h + colour * (c * g / 255)) / 255);
}

void Render() {
  // 255.5 - corrosion rounded to the even neighbour: 2 .. 256, never 0.
  const int32_t bands = zdl::Nearest(255.0 + (-255 * corrosion / 255.0 + 0.5));
  zdl::ForEachPixel([bands](int32_t, int32_t, uint32_t source) {
    const int32_t g = zdl::Luminance(source) % bands * 255 / bands;
    const int32_t h = g * (255 - colour);
    return zdl::Pack(Channel(zdl::Red(source), g, h), Channel(zdl::Green(source), g, h),
                     Channel(zdl::Blue(source), g, h));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
