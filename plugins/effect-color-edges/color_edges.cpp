// Color Edges: each channel darkens by the geometric mean of its differences to two
// diagonal samples, so flat areas stay white and edges show in colour.
#include <cmath>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Edges\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2600\r"
    "Par1=S,Red 1,0,255,142\rPar2=S,Red 2,0,255,137\rPar3=S,Green 1,0,255,110\rPar4=S,Green "
    "2,0,255,141\r"
    "Par5=S,Blue 1,0,255,130\rPar6=S,Blue 2,0,255,121\r";

int32_t settings[6];  // red 1, red 2, green 1, green 2, blue 1, blue 2

void StoreParams(const zdl::Params& p) {
  for (int i = 0; i < 6; ++i) settings[i] = p.Int(i + 1);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  int64_t offsets[6];  // -50..50 pixels at the 640 reference width
  for (int i = 0; i < 6; ++i)
    offsets[i] = int64_t{record.width} * (settings[i] * 100 / 255 - 50) / 640;
  double roots[256];  // of the channel differences
  for (int32_t d = 0; d < 256; ++d) roots[d] = std::sqrt(static_cast<double>(d));
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    int32_t out[3];
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const int64_t oa = offsets[2 * c], ob = offsets[2 * c + 1];
      const int32_t own = static_cast<int32_t>((source >> shift) & 0xFF);
      const int32_t a = static_cast<int32_t>((zdl::SampleClamped(x + oa, y + oa) >> shift) & 0xFF);
      const int32_t b = static_cast<int32_t>((zdl::SampleClamped(x + ob, y + ob) >> shift) & 0xFF);
      out[c] =
          zdl::Clamp255(zdl::Nearest(255.0 - roots[std::abs(own - b)] * roots[std::abs(own - a)]));
    }
    return zdl::Pack(out[0], out[1], out[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
