// Polar Transform: the angle about the centre becomes the source column and the
// radius the source row, the image repeated Slices times around the turn.
#include <array>
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Polar Transform\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2900\r"
    "Par1=S,Slices,1,180,6\rPar2=S,Scale,1,100,50\rPar3=C,Horizontal Mirror,0\rPar4=C,Vertical "
    "Mirror,0\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [slices, scale, horizontalMirror, verticalMirror] = values;

// Position p of a period of n (or 2n with the mirror, whose second half runs back).
int64_t Reflected(int64_t p, int64_t n) { return p < n ? p : 2 * n - p - 1; }

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t w = record.width, h = record.height, cx = w >> 1, cy = h >> 1;
  // The row scale is kept in single precision, as the effect always has.
  const float rowScale =
      static_cast<float>(h / (std::sqrt(static_cast<double>(w * w + h * h)) * 0.5) * 100.0 / scale);
  const int64_t columnPeriod = w << horizontalMirror, rowPeriod = h << verticalMirror;
  // The source column depends on the angle step alone.
  std::array<int32_t, 1025> columns;
  for (int64_t a = -512; a <= 512; ++a) {
    // Slices × (a + 512) × w passes 32 bits on large images.
    columns[static_cast<size_t>(a + 512)] =
        static_cast<int32_t>(Reflected(((slices * (a + 512) * w) / 1024) % columnPeriod, w));
  }
  // The rounded radius is never negative and the row period fits 32 bits unsigned.
  const uint32_t rows = static_cast<uint32_t>(rowPeriod);
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan, &columns](int32_t x, int32_t y, uint32_t) {
    const int64_t a = scan.At(x - cx, y - cy).angle;
    const uint32_t q =
        static_cast<uint32_t>(zdl::Nearest(zdl::CentreDistance(x, y) * rowScale)) % rows;
    return zdl::ClampedIndex(columns[static_cast<size_t>(a + 512)], Reflected(q, h));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
