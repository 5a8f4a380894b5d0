// Tiled Glass: displaces the image by the tangent of both coordinates, so it looks seen
// through a wall of glass tiles.
#include "frame/effect.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Tiled Glass\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,2000\r"
    "Par1=S,Width,1,95,75\rPar2=S,Height,1,95,75\rPar3=S,Transparency,1,255,180\r";

int32_t stepX, stepY,
    transparency;  // steps: the sliders turned round, wider tiles for higher values

void StoreParams(const zdl::Params& p) {
  stepX = 96 - p.Int(1);
  stepY = 96 - p.Int(2);
  transparency = p.Int(3);
}

// Near the table's poles the displacement is huge; it is worked out in 64 bits and the
// sample pinned to the image edge.
void Render() {
  const int32_t* tangent = zdl::Record().tan_table;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const int64_t d =
        (int64_t{tangent[(x * stepX) & 1023]} - int64_t{tangent[(y * stepY) & 1023]}) /
        transparency;
    return zdl::ClampedIndex(x - d, y - d);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
