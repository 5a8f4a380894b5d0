// Raspberry Texture: rings about the four corners, their remainders summed and taken
// away from a colour.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Raspberry Texture\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,2600\r"
    "Par1=S,Upleft,1,255,1\rPar2=S,Bottomright,1,255,143\rPar3=S,Upright,1,255,143\rPar4=S,"
    "Bottomleft,1,255,1\r"
    "Par5=O,Color,E8863F\r";

int64_t upLeft, bottomRight, upRight, bottomLeft, colour[3];

void StoreParams(const zdl::Params& p) {
  upLeft = p.Int(1);
  bottomRight = p.Int(2);
  upRight = p.Int(3);
  bottomLeft = p.Int(4);
  const uint32_t c = static_cast<uint32_t>(p.Int(5));
  colour[0] = zdl::Red(c);
  colour[1] = zdl::Green(c);
  colour[2] = zdl::Blue(c);
}

int64_t Distance(int64_t a, int64_t b) {
  const double x = static_cast<double>(a), y = static_cast<double>(b);
  return zdl::Nearest(std::sqrt(x * x + y * y));
}

void Render() {
  const int64_t w = zdl::Record().width, h = zdl::Record().height;
  zdl::ForEachPixel([=](int64_t x, int64_t y, uint32_t) {
    // Distances from the four edges in 640ths of the width.
    const int64_t left = (x * 640) / w, top = (y * 640) / w, right = ((w - x) * 640) / w,
                  bottom = ((h - y) * 640) / w;
    const int64_t m = Distance(left, top) % upLeft + Distance(right, bottom) % bottomRight +
                      Distance(top, right) % upRight + Distance(bottom, left) % bottomLeft;
    int64_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::min<int64_t>(std::abs(colour[k] - m), 255);
    return zdl::Pack(c[0], c[1], c[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
