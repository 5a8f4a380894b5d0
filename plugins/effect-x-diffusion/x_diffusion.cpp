// X-Diffusion: each pixel moves toward a random sample right of and below it, at a
// distance whose square is spread evenly up to a limit.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=X-Diffusion\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2800\r"
    "Par1=S,Distance,0,255,255\rPar2=S,Amount,0,255,255\r";

int32_t distance, amount;

void StoreParams(const zdl::Params& p) {
  distance = p.Int(1);
  amount = p.Int(2);
}

// One random offset: the root of a random share of the largest squared offset.
int32_t Offset(int64_t largestSquare) {
  return zdl::Nearest(std::sqrt(static_cast<double>(largestSquare * zdl::Random() >> 15)));
}

void Render() {
  const int64_t largestSquare = (int64_t{zdl::HalfDiagonal()} / 4 - 1) * distance / 255 + 1;
  zdl::ForEachPixel([largestSquare](int32_t x, int32_t y, uint32_t source) {
    const int32_t ox = Offset(largestSquare);
    const int32_t oy = Offset(largestSquare);
    const uint32_t sample = zdl::SampleClamped(x + ox, y + oy);
    auto toward = [&](int32_t own, int32_t other) {
      return own + int64_t{amount} * (other - own) / 128;
    };
    return zdl::PackClamped(toward(zdl::Red(source), zdl::Red(sample)),
                            toward(zdl::Green(source), zdl::Green(sample)),
                            toward(zdl::Blue(source), zdl::Blue(sample)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
