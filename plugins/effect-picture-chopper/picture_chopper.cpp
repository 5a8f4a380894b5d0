// Picture Chopper: shifts each pixel diagonally by the difference of two sine waves
// whose frequency falls off with the square root of the column and the row.
#include <cmath>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Picture Chopper\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2300\r"
    "Par1=S,X,0,255,229\rPar2=S,Y,0,255,229\rPar3=S,Factor,1,255,242\r";

zdl::Values<int32_t, int32_t, int32_t> values;
auto& [xFrequency, yFrequency, factor] = values;

void Render() {
  const int64_t w = zdl::Record().width;
  // The wave is divided by (256 - Factor) × 640 / w taken as a real number: as an
  // integer it is 0 on any image wider than 640 × (256 - Factor) pixels. The shift is
  // the quotient truncated toward zero, computed exactly as wave × w / ((256 - Factor) × 640).
  const int64_t scaledDivisor = (256 - int64_t{factor}) * 640;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const double gx = std::sqrt(static_cast<double>((x * int64_t{640}) / w));
    const double gy = std::sqrt(static_cast<double>((y * int64_t{640}) / w));
    const int64_t wave =
        zdl::Sin(zdl::Nearest(gx * xFrequency)) - zdl::Sin(zdl::Nearest(gy * yFrequency));
    const int64_t f = wave * w / scaledDivisor;
    return zdl::ClampedIndex(x - f, y - f);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
