// Circulator: wraps a horizontal band of the image around a ring about the centre;
// pixels off the ring keep their colour.
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

// Maps polar coordinates inside a ring to source columns and rows: the angle picks the column, the
// depth into the ring picks the row. Render reads the sliders through the names bound to values
// and returns the source unchanged outside the ring.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Circulator\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,3100\r"
    "Par1=S,Radius,0,255,71\rPar2=S,Thickness,0,255,77\rPar3=S,Y Start,0,255,74\rPar4=S,Y "
    "Scale,0,255,65\r"
    "Par5=S,Rotation,0,255,131\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [radius, thickness, yStart, yScale, rotation] = values;

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t w = record.width, h = record.height, cx = w >> 1, cy = h >> 1;
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  const int64_t columnOffset = (rotation * w) / 255;
  // The + 1 keeps band at 1 or more, since the row calculation divides by it.
  const int64_t inner = (halfDiagonal * radius) / 255,
                band = (thickness * (halfDiagonal - 1)) / 255 + 1;
  const int64_t firstRow = (yStart * h) / 255, rows = (h * yScale) / 255;
  zdl::PolarScan scan;
  zdl::ForEachPixel([=, &scan](int32_t x, int32_t y, uint32_t source) {
    const zdl::Polar at = scan.At(x - cx, y - cy);
    if (at.radius < inner || at.radius >= inner + band) return source;
    // Columns run against the angle: -511 gives columnOffset + w, 512 gives columnOffset. Results
    // above w wrap once.
    int64_t column = columnOffset + w + (-(w * (at.angle + 511))) / 1023;
    if (column > w) column -= w;
    // With band 100 and rows 50, a pixel 40 beyond inner reads row firstRow + 20.
    return zdl::SampleClamped(column, (((at.radius - inner) % band) * rows) / band + firstRow);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
