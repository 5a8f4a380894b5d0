// Radial Slicer: cuts the image into slices and rings about the centre and reflects the
// picture within each of them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Radial Slicer\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4800\r"
    "Par1=S,Rings,1,200,20\rPar2=S,Slices,1,500,40\r";

// Angles in thousandths of a table step, radii in thousandths of a pixel.
constexpr int64_t kFineTurn = 1024000;

int32_t rings, slices;

void StoreParams(const zdl::Params& p) {
  rings = p.Int(1);
  slices = p.Int(2);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  const int64_t sliceWidth = kFineTurn / slices;
  const int64_t ringWidth = (int64_t{std::max(zdl::HalfDiagonal(), 1)} * 1000) / rings;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const int64_t dx = x - cx, dy = y - cy;
    const int64_t v =
        dx == 0 && dy == 0
            ? 0
            : zdl::Nearest(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 512000.0 /
                           std::numbers::pi);
    const int64_t angle = ((v + sliceWidth - 2 * ((v + kFineTurn) % sliceWidth)) / 1000) & 1023;
    int64_t fine = zdl::Nearest(zdl::CentreDistance(x, y) * 1000.0);
    fine += ringWidth - 2 * (fine % ringWidth);
    int64_t radius = fine / 1000;
    // A reflection that leaves the half-size box around the centre is pulled in once.
    const bool outside = std::abs((radius * zdl::Cos(angle)) >> 9) > cx ||
                         std::abs((radius * zdl::Sin(angle)) >> 9) > cy;
    if (outside) radius /= 2;
    return zdl::RayIndex(radius, angle);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
