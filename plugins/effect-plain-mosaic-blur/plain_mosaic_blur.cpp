// Plain Mosaic Blur: each cell shades from its own corner colour toward the next cell's
// corner, with optional black borders.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Plain Mosaic Blur\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,700\r"
    "Par1=S,Width,3,255,15\rPar2=S,Height,3,255,23\rPar3=C,Edges,1\r";

zdl::Values<int32_t, int32_t, int32_t> values;
auto& [widthShare, heightShare, edges] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t cw =
      int64_t{record.width} * widthShare / 255 > 1 ? int64_t{record.width} * widthShare / 255 : 1;
  const int64_t ch = int64_t{heightShare} * record.height / 255 > 1
                         ? int64_t{heightShare} * record.height / 255
                         : 1;
  const bool borders = edges != 0 && ((widthShare > 5 && heightShare > 5) || record.width > 149);
  // Cell areas of large cells on big images exceed 32 bits once multiplied by a channel.
  const int64_t area = cw * ch;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) -> uint32_t {
    const int64_t rx = x % cw, ry = y % ch;
    if (borders && (rx == 0 || ry == 0)) return 0;
    const uint32_t a = zdl::SampleClamped(x - rx, y - ry),
                   b = zdl::SampleClamped(x - rx + cw, y - ry + ch);
    const int64_t toward = rx * ry;
    auto shade = [&](int32_t ca, int32_t cb) {
      return (ca * (area - toward) + cb * toward) / area;
    };
    return zdl::PackClamped(shade(zdl::Red(a), zdl::Red(b)), shade(zdl::Green(a), zdl::Green(b)),
                            shade(zdl::Blue(a), zdl::Blue(b)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
