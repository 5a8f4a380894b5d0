// Faded Colors: adds a colour and sine rings about the centre to every pixel.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

// StoreParams turns the sliders into the shared offsets and frequency that Render reads; one sine
// value per pixel goes to all three channels, so the rings vary the brightness while the offsets
// set the tint.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Faded Colors\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2100\r"
    "Par1=S,Red,0,255,83\rPar2=S,Green,0,255,31\rPar3=S,Blue,0,255,18\rPar4=S,Size,1,100,50\r";

int32_t addR, addG, addB, frequency;

void StoreParams(const zdl::Params& p) {
  addR = p.Int(1);
  addG = p.Int(2);
  addB = p.Int(3);
  frequency = 4 * p.Int(4);
}

void Render() {
  const int64_t width = zdl::Record().width;
  zdl::ForEachPixel([width](int32_t x, int32_t y, uint32_t source) {
    // Dividing by the width last scales the rings with the image and keeps precision: frequency
    // 200, distance 400 and width 800 give 100.
    const int32_t e =
        zdl::Sin(frequency * static_cast<int64_t>(zdl::Nearest(zdl::CentreDistance(x, y))) / width);
    return zdl::PackClamped(zdl::Red(source) + addR + e, zdl::Green(source) + addG + e,
                            zdl::Blue(source) + addB + e);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
