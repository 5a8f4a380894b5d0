// Color Grid: draws a grid per colour channel whose lines show a shifted copy of that
// channel; between the lines the image stays as it is.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Grid\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,3100\r"
    "Par1=S,Red Displace,0,255,177\rPar2=S,Green Displace,0,255,93\rPar3=S,Blue "
    "Displace,0,255,111\r"
    "Par4=S,Red Mod,6,255,6\rPar5=S,Green Mod,6,255,7\rPar6=S,Blue Mod,6,255,6\r";

constexpr int kChannels = 3;  // red, green, blue
zdl::Values<int32_t[kChannels], int32_t[kChannels]> values;
auto& [displace, spacing] = values;

int32_t Channel(uint32_t pixel, int k) {
  return static_cast<int32_t>((pixel >> (16 - 8 * k)) & 0xFF);
}

void Render() {
  const int64_t w = zdl::Record().width;
  int64_t shift[kChannels];  // -50 .. 50 percent of the slider range, scaled to the width
  for (int k = 0; k < kChannels; ++k) shift[k] = (w * ((displace[k] * 100) / 255 - 50)) / 640;
  zdl::ForEachPixel([&shift](int32_t x, int32_t y, uint32_t source) {
    int32_t out[kChannels];
    for (int k = 0; k < kChannels; ++k) {
      const bool onLine = x % spacing[k] == 0 || y % spacing[k] == 0;
      out[k] = Channel(onLine ? zdl::SampleClamped(x + shift[k], y + shift[k]) : source, k);
    }
    return zdl::Pack(out[0], out[1], out[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
