// Color Cubes: a grid of sine products; where the wave folds over, the cube colour shows
// through, elsewhere the pixel is shifted by the wave.
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

// Each pixel's wave value picks between a shaded fixed colour and a brightness shift of the
// source. StoreParams scales the sliders into globals, which Render then only reads.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Cubes\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,600\r"
    "Par1=S,Magnify,0,255,48\rPar2=S,Melting,0,255,75\rPar3=S,Contrast,0,255,139\rPar4=O,Color,"
    "66E0C6\r";

int32_t magnify, offset, contrast;
uint32_t face;

void StoreParams(const zdl::Params& p) {
  magnify = p.Int(1) * 40;
  // Runs from -50 to 120; the default 75 gives 50 - 50 = 0.
  offset = p.Int(2) * 170 / 255 - 50;
  contrast = p.Int(3) * 40 / 255 + 20;
  face = static_cast<uint32_t>(p.Int(4));
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t d = zdl::HalfDiagonal();
  const int64_t amplitude =
      zdl::Sin(std::abs(contrast * int64_t{record.width} / d) +
               std::abs(contrast * int64_t{record.height} / d));  // the same everywhere
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    // Dividing by the half diagonal keeps the same number of waves across the picture at any size.
    const int64_t p = int64_t{zdl::Sin(x * int64_t{magnify} / d)} *
                          zdl::Cos(y * int64_t{magnify} / d) * amplitude / 561000 +
                      offset;
    // Bit 8 is set for p in 256..511 and, in two's complement, also in -256..-1.
    if ((p & 256) != 0) {
      // Falls as p rises: 300 gives 55, while -1 masks to 511 and gives -156.
      const int64_t shade = 355 - (p & 511);
      return zdl::PackClamped(zdl::Red(face) + shade, zdl::Green(face) + shade,
                              zdl::Blue(face) + shade);
    }
    // At p = 60 the pixel stays unchanged; lower values darken it, higher ones brighten it.
    return zdl::PackClamped(zdl::Red(source) + p - 60, zdl::Green(source) + p - 60,
                            zdl::Blue(source) + p - 60);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
