// Nail Art: a cosine of a 16-bit phase along the row times the row number, tinting and
// darkening the doubled pixel.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Nail Art\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,1900\r"
    "Par1=S,X Wave,0,255,106\rPar2=S,Y "
    "Wave,0,255,92\rPar3=O,Color,D95632\rPar4=S,Darken,0,255,129\r";

uint32_t stepX, frequencyY;
int32_t tintR, tintG, tintB;  // k × 256 / 255 + o − 128 per channel

void StoreParams(const zdl::Params& p) {
  stepX = static_cast<uint32_t>(p.Int(1) * 639 / 255 + 1);
  frequencyY = static_cast<uint32_t>(p.Int(2) * 479 / 255 + 1);
  const uint32_t tint = static_cast<uint32_t>(p.Int(3));
  const int32_t darken = p.Int(4) * 256 / 255 - 128;
  tintR = zdl::Red(tint) * 256 / 255 + darken - 128;
  tintG = zdl::Green(tint) * 256 / 255 + darken - 128;
  tintB = zdl::Blue(tint) * 256 / 255 + darken - 128;
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t source) {
    // The phase advances over every pixel of the row, selected or not: hx × x modulo 2^16.
    const uint32_t phase = (stepX * static_cast<uint32_t>(x)) & 0xFFFF;
    const int32_t m = zdl::Cos((frequencyY * phase * static_cast<uint32_t>(y)) >> 1);
    const int32_t level = (m + 511) * 255 / 1023;
    return zdl::PackClamped(2 * zdl::Red(source) + tintR - level,
                            2 * zdl::Green(source) + tintG - level,
                            2 * zdl::Blue(source) + tintB - level);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
