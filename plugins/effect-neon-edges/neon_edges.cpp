// Neon Edges: a glow along edges from a kernel built out of the neighbourhood itself,
// divided per channel by the distance of the outline colour from white.
#include <cstdint>

#include "frame/effect.h"
#include "frame/neighbourhood.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Neon Edges\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP\r"
    "Par1=O,Outline,0xE7E7E7\rPar2=O,Fill,0x010101\rPar3=S,Image,-128,128,-64\r";

struct ChannelSetup {
  int shift;        // 16 red, 8 green, 0 blue
  int32_t fill;     // the Fill colour's channel
  int32_t divisor;  // 255 - the Outline colour's channel
  int64_t w7, w15;  // edge weights of the run
};

ChannelSetup channels[3] = {{16, 0, 0, 0, 0}, {8, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
int32_t imageWeight;

void StoreParams(const zdl::Params& p) {
  for (ChannelSetup& c : channels) {
    c.fill = (p.Int(2) >> c.shift) & 0xFF;
    c.divisor = 255 - ((p.Int(1) >> c.shift) & 0xFF);
  }
  imageWeight = p.Int(3);
}

int64_t At(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

// An outline channel of 255 leaves no divisor: that channel keeps its value.
int32_t Channel(const zdl::Neighbourhood& nb, const ChannelSetup& c) {
  const int64_t cc = At(nb.c, c.shift);
  if (c.divisor == 0) return int32_t(cc);
  const int64_t n = At(nb.n, c.shift), s = At(nb.s, c.shift), w = At(nb.w, c.shift),
                e = At(nb.e, c.shift);
  const int64_t nw = At(nb.nw, c.shift), ne = At(nb.ne, c.shift), sw = At(nb.sw, c.shift),
                se = At(nb.se, c.shift);
  const int64_t a = w - c.w15 * e, b = ne - c.w7 * sw, k = n - c.w15 * s, d = nw - c.w7 * se;
  const int64_t sum = imageWeight * cc + a * (w - e) + b * (ne - sw) + k * (n - s) + d * (nw - se);
  return zdl::Clamp255(sum / c.divisor);
}

void Render() {
  for (ChannelSetup& c : channels) {
    c.w7 = zdl::Nearest(c.fill * 7 / 255.0 + 0.5 + 1);
    c.w15 = zdl::Nearest(c.fill * 15 / 255.0 + 0.5 + 1);
  }
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t) {
    const zdl::Neighbourhood nb = zdl::Neighbourhood::At(x, y);
    return zdl::Pack(Channel(nb, channels[0]), Channel(nb, channels[1]), Channel(nb, channels[2]));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
