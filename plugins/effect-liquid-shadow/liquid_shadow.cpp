// Liquid Shadow: a kernel sum divided by the distance of the brightness from a level
// shifts five diagonal samples that are blurred together.
#include "frame/effect.h"
#include "frame/neighbourhood.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Liquid Shadow\rCopyright=Tessaline effects\rOpt=P\rHelp=ZDL.HLP,3100\r"
    "Par1=S,Translation 1,0,255,219\rPar2=S,Translation 2,0,255,210\rPar3=S,Edges,0,255,91\r"
    "Par4=S,Fluid,0,255,48\r";

int32_t translation1, translation2, edges, fluid;

void StoreParams(const zdl::Params& p) {
  translation1 = p.Int(1);
  translation2 = p.Int(2);
  edges = p.Int(3);
  fluid = p.Int(4);
}

int32_t Blend(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, int shift) {
  auto v = [shift](uint32_t p) { return int32_t((p >> shift) & 0xFF); };
  return (13 * v(a) + 32 * v(b) + 38 * v(c) + 32 * v(d) + 13 * v(e)) >> 7;
}

void Render() {
  const int64_t k1 = 400 * translation1 / 255 - 200;
  const int64_t k2 = 400 * translation2 / 255 - 200;
  const int64_t k3 = 400 * edges / 255 - 200;
  const int32_t level = (-2500 * fluid) / 255 + 2500;
  zdl::ForEachPixel([=](int32_t x, int32_t y, uint32_t source) {
    using zdl::Red;
    const int64_t m = level - zdl::Luminance(source);
    int64_t d = 0;
    if (m != 0) {
      const zdl::Neighbourhood nb = zdl::Neighbourhood::At(x, y);
      const int64_t sum = k3 * Red(nb.nw) + k3 * Red(nb.n) + k2 * Red(nb.ne) + k1 * Red(nb.w) +
                          Red(nb.c) + k1 * Red(nb.e) + k2 * Red(nb.sw) - k3 * Red(nb.s) -
                          k3 * Red(nb.se);
      d = sum / m;
    }
    const uint32_t a = zdl::SampleClamped(x - d - 2, y + d - 2);
    const uint32_t b = zdl::SampleClamped(x + d - 1, y + d - 1);
    const uint32_t c = zdl::SampleClamped(x + d, y - d);
    const uint32_t dd = zdl::SampleClamped(x + d + 1, y - d + 1);
    const uint32_t e = zdl::SampleClamped(x + d + 2, y + d + 2);
    return zdl::Pack(Blend(a, b, c, dd, e, 16), Blend(a, b, c, dd, e, 8), Blend(a, b, c, dd, e, 0));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
