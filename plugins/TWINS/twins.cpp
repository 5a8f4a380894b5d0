// Twins: blends the image with its left-right mirror image, each output channel fed by
// channels the two colours choose.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

// StoreParams splits both colours into components that act as channel selectors, not as tints. For
// each pixel Render fetches the mirrored twin, lets Chosen pick one channel from either pixel, and
// mixes the two by weights that add up to divisor.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Twins\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2500\r"
    "Par1=O,Color 1,6DF592\rPar2=O,Color 2,DC3FEA\rPar3=S,Twin Side,0,255,119\rPar4=S,Negative "
    "Twin,0,255,178\r";

constexpr int kChannels = 3;  // red, green, blue
int32_t ownBytes[kChannels], twinBytes[kChannels];
int32_t ownWeight, divisor;

void StoreParams(const zdl::Params& p) {
  const uint32_t own = static_cast<uint32_t>(p.Int(1)), twin = static_cast<uint32_t>(p.Int(2));
  const int32_t ownSplit[kChannels] = {zdl::Red(own), zdl::Green(own), zdl::Blue(own)};
  const int32_t twinSplit[kChannels] = {zdl::Red(twin), zdl::Green(twin), zdl::Blue(twin)};
  for (int k = 0; k < kChannels; ++k) {
    ownBytes[k] = ownSplit[k];
    twinBytes[k] = twinSplit[k];
  }
  ownWeight = p.Int(3);
  // The 16 keeps the divisor above zero when the slider is at 0.
  divisor = p.Int(4) + 16;
}

// A colour component chooses a source channel: 128..255 red, 1..127 green, 0 blue.
int32_t Chosen(uint32_t pixel, int32_t component) {
  // The integer quotient is 0, 1 or 2: component 128 gives 254 / 255 = 0 and shift 16, while 127
  // gives 256 / 255 = 1 and shift 8.
  return static_cast<int32_t>((pixel >> (16 - 8 * ((510 - 2 * component) / 255))) & 0xFF);
}

void Render() {
  const int32_t w = zdl::Record().width;
  zdl::ForEachPixel([=](int32_t x, int32_t y, uint32_t source) {
    // Column 0 asks for column w, one past the last, so this read needs the clamping.
    const uint32_t twin = zdl::SampleClamped(w - x, y);
    int32_t out[kChannels];
    for (int k = 0; k < kChannels; ++k) {
      const int32_t p = Chosen(source, ownBytes[k]), q = Chosen(twin, twinBytes[k]);
      // An ownWeight above divisor makes the twin's weight negative, so the twin is subtracted and
      // the result can leave 0..255. Weights 119 and 75 over 194 turn p = 200, q = 100 into 161.
      out[k] = zdl::Clamp255((q * (divisor - ownWeight) + p * ownWeight) / divisor);
    }
    return zdl::Pack(out[0], out[1], out[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
