// Sectorize: shifts each pixel diagonally by its place within a ring and a slice about
// the centre, so the image breaks into sectors.
#include <algorithm>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sectorize\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2100\r"
    "Par1=S,Rings,0,128,96\rPar2=S,Slices,0,128,96\r";

int32_t ringSpacing, sliceSpacing;  // the sliders turned round: larger values, finer sectors

void StoreParams(const zdl::Params& p) {
  ringSpacing = 129 - p.Int(1);
  sliceSpacing = 129 - p.Int(2);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t ring = std::max<int64_t>((int64_t{ringSpacing} * zdl::HalfDiagonal()) / 255, 1);
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const zdl::Polar polar = scan.At(x - cx, y - cy);
    const int64_t v = polar.radius % ring + std::abs(int64_t{polar.angle}) % sliceSpacing;
    return zdl::ClampedIndex(std::abs(x + v), std::abs(y + v));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
