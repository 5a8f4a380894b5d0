// Liquid Metal: cosine waves driven by the previous pixel's neighbourhood sum shape a
// metallic level that replaces the colour, keeping as much of it as Color says.
#include <algorithm>

#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Liquid Metal\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,1900\r"
    "Par1=S,Reflection 1,0,255,2\rPar2=S,Reflection 2,0,255,103\rPar3=S,Shine 1,0,255,182\r"
    "Par4=S,Shine 2,0,255,105\rPar5=S,Shine 3,0,255,2\rPar6=S,Color,0,255,255\r";

zdl::Values<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> values;
auto& [reflection1, reflection2, shine1, shine2, shine3, colour] = values;

void Render() {
  const int32_t f1 = reflection1 * 15 / 255 + 1;
  const int32_t d1 = (-12 * shine1) / 255 + 15;
  const int32_t f2 = 32 * reflection2 / 255 + 2;
  const int32_t d2 = 17 * shine2 / 255 - 20;
  int32_t carried = 0;  // the box sum of the previous processed pixel
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int64_t r = zdl::Red(source), g = zdl::Green(source), b = zdl::Blue(source);
    const int64_t m =
        zdl::Luminance(source) - zdl::Cos(f1 * carried) / d1 - zdl::Cos(carried * f2) / d2;
    const int32_t o = zdl::Sin(m + carried);
    carried = zdl::Neighbourhood::At(x, y).RedBoxSum();
    const int64_t z = 255 - std::max({r, g, b});
    const int64_t grey = (255 - colour) * m / 255;
    const int64_t shine = (o / 5 + 30) * shine3 / 255;
    return zdl::PackClamped((r + z) * colour * m / 65025 + grey + shine,
                            grey + m * colour * (g + z) / 65025 + shine,
                            grey + colour * (z + b) * m / 65025 + shine);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
