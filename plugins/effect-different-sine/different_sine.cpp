// Different Sine: two sine grids of different sizes; each channel runs from the first
// colour to the second by how differently far it lies from the two.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.3\rName=Different Sine\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,2600\r"
    "Par1=S,Size 1,0,255,58\rPar2=S,Size 2,0,255,91\rPar3=O,Color 1,5A8E4C\rPar4=O,Color "
    "2,D40014\r";

zdl::Values<int32_t, int32_t, uint32_t, uint32_t> values;
auto& [size1, size2, colour1, colour2] = values;

// The grid level 0..255 (a little beyond at the extremes) of a size at (x, y).
int32_t Grid(int64_t x, int64_t y, int32_t size) {
  return (zdl::Sin(x * size) + zdl::Sin(y * size) + 512) * 255 / 1024;
}

int32_t Channel(int32_t c, int32_t o, int32_t l, int32_t c1, int32_t c2) {
  return zdl::Clamp255(c1 + std::abs(std::abs(o - c) - std::abs(l - c)) * (c2 - c1) / 255);
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t source) {
    const int32_t o = Grid(x, y, size1), l = Grid(x, y, size2);
    return zdl::Pack(Channel(zdl::Red(source), o, l, zdl::Red(colour1), zdl::Red(colour2)),
                     Channel(zdl::Green(source), o, l, zdl::Green(colour1), zdl::Green(colour2)),
                     Channel(zdl::Blue(source), o, l, zdl::Blue(colour1), zdl::Blue(colour2)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
