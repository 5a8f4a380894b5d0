// Amazing Whirlpool: per channel, a spiral of angle against radius minus a ring wave.
#include <algorithm>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Amazing Whirlpool\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,900\r"
    "Par1=S,Angle 1,0,255,6\rPar2=S,Spin 1,0,255,0\rPar3=S,Angle 2,0,255,6\rPar4=S,Spin 2,0,255,2\r"
    "Par5=S,Angle 3,0,255,3\rPar6=S,Spin 3,0,255,0\r";

// Indexed by channel, in the order PackClamped takes its arguments; StoreParams writes them and
// Render reads them.
int32_t angleFrequency[3], spinFrequency[3];

// Angle and Spin alternate in the descriptor, so channel k = 1 takes parameters 3 and 4.
void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    angleFrequency[k] = p.Int(1 + 2 * k);
    spinFrequency[k] = p.Int(2 + 2 * k);
  }
}

void Render() {
  const int32_t cx = zdl::Record().width >> 1, cy = zdl::Record().height >> 1;
  const double width = zdl::Record().width;
  zdl::PolarScan scan;
  zdl::ForEachPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t a = scan.At(x - cx, y - cy).angle;
    // Scaling by the width keeps the pattern in proportion to the image: at 320 pixels wide, a
    // distance of 100 counts as 200.
    const int64_t rho =
        zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / width);  // radius on a 640-wide image
    // A spin of 0 makes the ring term the constant Cos(0), leaving the spiral alone. The absolute
    // value folds negative waves upwards, and no channel goes below 2.
    int64_t v[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = std::max<int64_t>(
          std::abs(zdl::Sin((a - rho) * angleFrequency[k]) - zdl::Cos(rho * spinFrequency[k])), 2);
    }
    return zdl::PackClamped(v[0], v[1], v[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
