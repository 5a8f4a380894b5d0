// Kaleidoscope: per channel, a sine of the larger of angle and radius minus a sine of
// the smaller, which mirrors the pattern where the two cross.
#include <algorithm>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Kaleidoscope\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,100\r"
    "Par1=S,Red 1,0,128,8\rPar2=S,Red 2,0,128,30\rPar3=S,Green 1,0,128,12\rPar4=S,Green "
    "2,0,128,23\r"
    "Par5=S,Blue 1,0,128,16\rPar6=S,Blue 2,0,128,31\r";

int32_t largerFrequency[3], smallerFrequency[3];

void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    largerFrequency[k] = p.Int(1 + 2 * k);
    smallerFrequency[k] = p.Int(2 + 2 * k);
  }
}

void Render() {
  const int32_t cx = zdl::Record().width >> 1, cy = zdl::Record().height >> 1;
  const double width = zdl::Record().width;
  zdl::PolarScan scan;
  zdl::ForEachPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t a = std::abs(scan.At(x - cx, y - cy).angle);
    const int64_t rho =
        zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / width);  // radius on a 640-wide image
    const int64_t larger = std::max(a, rho), smaller = std::min(a, rho);
    int64_t v[3];
    for (int k = 0; k < 3; ++k)
      v[k] = zdl::Sin(larger * largerFrequency[k]) - zdl::Sin(smaller * smallerFrequency[k]);
    return zdl::PackClamped(v[0], v[1], v[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
