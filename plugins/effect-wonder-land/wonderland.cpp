// Wonderland: shifts each pixel diagonally by four waves at once, along the columns,
// the rows, the radius and around the centre.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Wonderland\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1600\r"
    "Par1=S,X Wave,0,255,50\rPar2=S,Y Wave,0,255,61\rPar3=S,M Wave,0,255,23\rPar4=S,D "
    "Wave,0,255,63\r"
    "Par5=S,Factor,1,255,7\r";

int32_t xWave, yWave, mWave, dWave, factor;

void StoreParams(const zdl::Params& p) {
  xWave = p.Int(1);
  yWave = p.Int(2);
  mWave = p.Int(3);
  dWave = p.Int(4);
  factor = p.Int(5);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1, w = record.width;
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan](int32_t x, int32_t y, uint32_t) {
    const int64_t a = scan.At(x - cx, y - cy).angle;
    const int64_t rho =
        zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / w);  // radius on a 640-wide image
    const int64_t s = zdl::Sin(mWave * rho) - zdl::Sin(a * dWave) +
                      zdl::Sin((xWave * x * int64_t{640}) / w) -
                      zdl::Sin((yWave * y * int64_t{640}) / w);
    const int64_t d = ((s / (2 * factor)) * w) / 640;
    return zdl::ClampedIndex(x - d, y - d);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
