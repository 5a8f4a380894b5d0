// Trisselan's Mirror: shifts each pixel diagonally by a remainder of its AND-ed
// coordinates, which draws a gasket of mirrored triangles.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Trisselan's Mirror\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,200\r"
    "Par1=S,Scaling Factor,0,255,41\rPar2=S,Fractal Power,0,255,17\r";

zdl::Values<int32_t, int32_t> values;
auto& [scaling, power] = values;

// Only the sampled colour moves: the written pixel keeps its own flag byte, so selection
// and transparency marks do not spread along the pattern.
void Render() {
  const int64_t modulus = (int64_t{scaling} * (zdl::Record().width / 2 - 1)) / 255 + 1;
  zdl::ForEachDisplacedPixel([=](int32_t x, int32_t y, uint32_t) {
    const int64_t e = zdl::RemainderOrZero(int64_t{x & y} * power, modulus);
    return zdl::ClampedIndex(x - e, y - e);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
