// Color Balls: per channel, a sine of the distance along the anti-diagonal minus a sine
// of the distance from the bottom row.
#include <cmath>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Balls\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,300\r"
    "Par1=S,Red 1,0,255,25\rPar2=S,Red 2,0,255,32\rPar3=S,Green 1,0,255,33\rPar4=S,Green "
    "2,0,255,52\r"
    "Par5=S,Blue 1,0,255,74\rPar6=S,Blue 2,0,255,15\r";

int64_t diagonalFrequency[3], rowFrequency[3];

void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    diagonalFrequency[k] = p.Int(1 + 2 * k);
    rowFrequency[k] = p.Int(2 + 2 * k);
  }
}

// S[nearest(sqrt(d² × frequency))], the product wrapped to 32 bits as the pattern has
// always formed it: on images far taller than wide it wraps negative, the root is NaN
// and the rounding takes it as 0.
int32_t Wave(int64_t d, int64_t frequency) {
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(d * d * frequency));
  return zdl::Sin(zdl::Nearest(std::sqrt(static_cast<double>(product))));
}

void Render() {
  const int64_t w = zdl::Record().width, h = zdl::Record().height;
  zdl::ForEachPixel([=](int64_t x, int64_t y, uint32_t) {
    const int64_t p = ((w - x - y) * 640) / w,
                  q = ((h - y) * 640) / w;  // both in 640ths of the width
    int64_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = Wave(p, diagonalFrequency[k]) - Wave(q, rowFrequency[k]);
    return zdl::PackClamped(c[0], c[1], c[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
