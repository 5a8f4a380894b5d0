// Radial Mirror: multiplies the angle about the centre, so the image repeats in
// reflections around it, and shifts the sampled radius.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/sampling.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Radial Mirror\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1200\r"
    "Par1=S,Reflections,1,80,3\rPar2=S,Magnify,-30,30,0\r";

zdl::Values<int32_t, int32_t> values;
auto& [reflections, magnify] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1;
  // A positive Magnify samples closer to the centre, which enlarges the image; a
  // negative one shrinks it.
  const int64_t inward = (-int64_t{magnify} * record.width) / 100;
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t m = zdl::Nearest(zdl::CentreDistance(x, y) + static_cast<double>(inward));
    return zdl::RayIndex(m, scan.At(x - cx, y - cy).angle * int64_t{reflections});
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
