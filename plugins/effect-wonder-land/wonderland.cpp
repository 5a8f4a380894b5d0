// Wonderland: shifts each pixel diagonally by four waves at once, along the columns,
// the rows, the radius and around the centre.
#include <array>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Wonderland\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,1600\r"
    "Par1=S,X Wave,0,255,50\rPar2=S,Y Wave,0,255,61\rPar3=S,M Wave,0,255,23\rPar4=S,D "
    "Wave,0,255,63\r"
    "Par5=S,Factor,1,255,7\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [xWave, yWave, mWave, dWave, factor] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1, w = record.width;
  // The shift depends on s alone, -2048..2048 with the host's tables of amplitude 512.
  const auto shift = [=](int64_t s) { return ((s / (2 * factor)) * w) / 640; };
  std::array<int64_t, 4097> shifts;
  for (int64_t s = -2048; s <= 2048; ++s) shifts[static_cast<size_t>(s + 2048)] = shift(s);
  // The column wave's step x × xWave × 640 / w, carried from column to column as a
  // quotient and remainder (x and xWave are never negative), and the row wave per row.
  const int64_t stride = xWave * int64_t{640}, strideSteps = stride / w, strideRest = stride % w;
  int64_t lastX = -2, lastY = -1, columnStep = 0, columnRest = 0, rowWave = 0;
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([&](int32_t x, int32_t y, uint32_t) {
    if (x == lastX + 1) {
      columnStep += strideSteps;
      columnRest += strideRest;
      if (columnRest >= w) {
        ++columnStep;
        columnRest -= w;
      }
    } else {
      columnStep = (stride * x) / w;
      columnRest = (stride * x) % w;
    }
    lastX = x;
    if (y != lastY) {
      rowWave = zdl::Sin((yWave * y * int64_t{640}) / w);
      lastY = y;
    }
    const int64_t a = scan.At(x - cx, y - cy).angle;
    const int64_t rho =
        zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / w);  // radius on a 640-wide image
    const int64_t s = zdl::Sin(mWave * rho) - zdl::Sin(a * dWave) + zdl::Sin(columnStep) - rowWave;
    const int64_t d = s >= -2048 && s <= 2048 ? shifts[static_cast<size_t>(s + 2048)] : shift(s);
    return zdl::ClampedIndex(x - d, y - d);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
