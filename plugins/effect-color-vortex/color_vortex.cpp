// Color Vortex: bands from the red channel twisted by the angle about the centre, and
// a fill colour shifted by them per channel with a contrast colour.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Vortex\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1700\r"
    "Par1=S,Whirlywarp,0,255,251\rPar2=S,Details,0,255,109\rPar3=O,Contrast Color,2ADCB5\r"
    "Par4=O,Fill Color,77154F\r";

struct Tone {
  int32_t contrast;  // ct × 360 / 255 − 180
  int32_t fill;      // fl × 200 / 255
};
Tone tones[3];  // red, green, blue
int32_t bands, ringTwist, turnTwist;

void StoreParams(const zdl::Params& p) {
  ringTwist = (p.Int(1) * 400) / 255 - 100;
  turnTwist = (p.Int(1) * 1500) / 255 - 500;
  bands = p.Int(2) * 96 / 255 + 4;
  const uint32_t contrast = static_cast<uint32_t>(p.Int(3)), fill = static_cast<uint32_t>(p.Int(4));
  for (int n = 0; n < 3; ++n) {
    const int32_t shift = 16 - 8 * n;
    tones[n] = {static_cast<int32_t>((contrast >> shift) & 0xFF) * 360 / 255 - 180,
                static_cast<int32_t>((fill >> shift) & 0xFF) * 200 / 255};
  }
}

int32_t Channel(int64_t k, const Tone& tone) {
  const int64_t p = k * tone.contrast / 16384 + tone.fill;
  return zdl::Clamp255((p & 256) == 0 ? p + 33 : 511 - (p & 511));
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t d = zdl::HalfDiagonal();
  zdl::PolarScan scan;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int64_t red = zdl::Red(source);
    const int32_t angle = scan.At(x - (record.width >> 1), y - (record.height >> 1)).angle;
    const int32_t c = zdl::Sin(bands * red / 9);
    // The root stays unrounded; only the final product is rounded.
    const double e = std::sqrt(static_cast<double>(x * int64_t{255} / d));
    const int32_t k = (zdl::Sin(turnTwist + angle + 24) - zdl::Cos(ringTwist - x * red / d)) & 1023;
    const int64_t wave = zdl::Nearest((c - e) * zdl::Cos(k) / 11.0);
    return zdl::Pack(Channel(wave, tones[0]), Channel(wave, tones[1]), Channel(wave, tones[2]));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
