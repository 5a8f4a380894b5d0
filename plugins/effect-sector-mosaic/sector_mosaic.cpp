// Sector Mosaic: fills every cell of a polar grid about the centre with one colour, the
// source at the start of the cell's sector and the middle of its ring.
#include <algorithm>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sector Mosaic\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2300\r"
    "Par1=S,Rings,0,160,140\rPar2=S,Slices,1,255,40\r";

int32_t ringWidth, slices;  // ringWidth: the Rings slider turned round, for a 256-pixel-wide image

void StoreParams(const zdl::Params& p) {
  ringWidth = 160 - p.Int(1);
  slices = p.Int(2);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t ring = std::max<int64_t>((int64_t{ringWidth} * record.width) / 256, 1);
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const zdl::Polar polar = scan.At(x - cx, y - cy);
    const int32_t sectorStart = ((((slices * (polar.angle + 511)) & ~1023) / slices) - 511) & 1023;
    const int64_t ringMiddle = polar.radius + ring / 2 - polar.radius % ring;
    return zdl::RayIndex(ringMiddle, sectorStart);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
