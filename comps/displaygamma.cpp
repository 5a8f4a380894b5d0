// Gamma lookup tables of the image display.
#include "comps/displaygamma.h"

#include <cmath>

namespace {

void FillChannel(uint8_t* channel, uint32_t gamma) {
  // A gamma below 2.2 gives an exponent under 1 and brightens midtones: 0x1CCCD (1.8) gives about
  // 0.818, so v = 128 becomes 145, while 0 and 255 stay put.
  const double exponent = static_cast<double>(gamma) / kDisplayGamma;
  for (int v = 0; v < 256; ++v)
    channel[v] = static_cast<uint8_t>(std::lround(255.0 * std::pow(v / 255.0, exponent)));
}

}  // namespace

GammaTable MakeGammaTable(uint32_t red, uint32_t green, uint32_t blue) {
  GammaTable table;
  FillChannel(table.red, red);
  FillChannel(table.green, green);
  FillChannel(table.blue, blue);
  return table;
}
