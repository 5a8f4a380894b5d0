// Color Edges: each channel darkens by the geometric mean of its differences to two
// diagonal samples, so flat areas stay white and edges show in colour.
#include <cmath>
#include <cstdlib>

#include "frame/clamped_rows.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Edges\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,2600\r"
    "Par1=S,Red 1,0,255,142\rPar2=S,Red 2,0,255,137\rPar3=S,Green 1,0,255,110\rPar4=S,Green "
    "2,0,255,141\r"
    "Par5=S,Blue 1,0,255,130\rPar6=S,Blue 2,0,255,121\r";

zdl::Values<int32_t[6]> values;
auto& [settings] = values;  // red 1, red 2, green 1, green 2, blue 1, blue 2

// The channel value for every pair of differences 0..255, clamp(nearest(255 - √b √a)):
// a pure function of two bytes, so it is worked out once for the library's lifetime
// instead of rounding three products per pixel.
struct Darkening {
  bool filled = false;
  uint8_t value[256][256];  // [difference to b][difference to a]

  void Fill() {
    double roots[256];
    for (int32_t d = 0; d < 256; ++d) roots[d] = std::sqrt(static_cast<double>(d));
    for (int32_t b = 0; b < 256; ++b) {
      for (int32_t a = 0; a < 256; ++a)
        value[b][a] =
            static_cast<uint8_t>(zdl::Clamp255(zdl::Nearest(255.0 - roots[b] * roots[a])));
    }
    filled = true;
  }
};
Darkening darkening;

void Render() {
  const EffectRecord& record = zdl::Record();
  int64_t offsets[6];  // -50..50 pixels at the 640 reference width
  for (int i = 0; i < 6; ++i)
    offsets[i] = int64_t{record.width} * (settings[i] * 100 / 255 - 50) / 640;
  if (!darkening.filled) darkening.Fill();
  // Every sample of a row lies on the same six clamped rows of the source.
  const uint32_t* rows[6] = {};
  int32_t rowsOf = -1;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    if (y != rowsOf) {
      for (int i = 0; i < 6; ++i) rows[i] = zdl::ClampedRow(y + offsets[i]);
      rowsOf = y;
    }
    int32_t out[3];
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const int32_t own = static_cast<int32_t>((source >> shift) & 0xFF);
      const int32_t a = static_cast<int32_t>(
          (rows[2 * c][zdl::Held(x + offsets[2 * c], record.width)] >> shift) & 0xFF);
      const int32_t b = static_cast<int32_t>(
          (rows[2 * c + 1][zdl::Held(x + offsets[2 * c + 1], record.width)] >> shift) & 0xFF);
      out[c] = darkening.value[std::abs(own - b)][std::abs(own - a)];
    }
    return zdl::Pack(out[0], out[1], out[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
