// Swirl Distortion: shifts each pixel up and to the left by the beat of two angular
// waves that wind outwards from the centre.
#include <array>
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Swirl Distortion\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2900\r"
    "Par1=S,Wave 1,0,255,10\rPar2=S,Wave 2,0,255,5\rPar3=S,X Factor,1,255,20\rPar4=S,Y "
    "Factor,1,255,20\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [wave1, wave2, xFactor, yFactor] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cx = record.width >> 1, cy = record.height >> 1, w = record.width;
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  // The shift depends on |s| alone, at most 1024 with the host's tables of amplitude 512.
  const auto shift = [=](int64_t beat, int64_t factor) { return (beat * w) / 640 / factor; };
  std::array<int64_t, 1025> left, up;
  for (int64_t beat = 0; beat <= 1024; ++beat) {
    left[static_cast<size_t>(beat)] = shift(beat, xFactor);
    up[static_cast<size_t>(beat)] = shift(beat, yFactor);
  }
  zdl::PolarScan scan;
  zdl::ForEachDisplacedPixel([=, &scan, &left, &up](int32_t x, int32_t y, uint32_t) {
    const int64_t a = scan.At(x - cx, y - cy).angle;
    const int64_t rho =
        zdl::Nearest(zdl::CentreDistance(x, y) * 640.0 / w);  // radius on a 640-wide image
    const int64_t s =
        zdl::Sin(wave1 * (1024 - a - rho)) - zdl::Sin((halfDiagonal - rho - a) * wave2);
    const int64_t beat = std::abs(s);
    if (beat > 1024) return zdl::ClampedIndex(x - shift(beat, xFactor), y - shift(beat, yFactor));
    return zdl::ClampedIndex(x - left[static_cast<size_t>(beat)],
                             y - up[static_cast<size_t>(beat)]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
