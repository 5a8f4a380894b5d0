// Headlights: brightness falls with the distance from the centre, rippled by two
// exclusive-or sine patterns over the rows and columns.
#include <cstdlib>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Headlights\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1000\r"
    "Par1=S,X Flow,0,255,70\rPar2=S,Y "
    "Flow,0,255,70\rPar3=S,Distance,0,255,50\rPar4=S,Brightness,0,255,111\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t> values;
auto& [flowX, flowY, distance, brightness] = values;

void Render() {
  const int64_t width = zdl::Record().width;
  zdl::ForEachPixel([width](int32_t x, int32_t y, uint32_t source) {
    // Products and exclusive ors pass 32 bits on large images.
    const int64_t g = zdl::Nearest(zdl::CentreDistance(x, y) * 64.0 / static_cast<double>(width));
    const int64_t h = zdl::Sin((y ^ (x * int64_t{flowY})) * 240 / width);
    const int64_t l = zdl::Sin((x ^ (y * int64_t{flowX})) * 240 / width);
    const int64_t shade = brightness - g * std::abs(h + g * distance - l) / 33;
    return zdl::PackClamped(zdl::Red(source) + shade, zdl::Green(source) + shade,
                            zdl::Blue(source) + shade);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
