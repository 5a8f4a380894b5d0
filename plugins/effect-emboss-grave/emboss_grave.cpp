// Emboss Grave: a relief lit by a sine of the tilted edge sums, deepened by the edge
// strength.
#include <cmath>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/known_values.h"
#include "frame/neighbourhood.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Emboss Grave\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,800\r"
    "Par1=S,Amount,0,255,255\rPar2=S,Up-Down Hilite,-100,100,40\rPar3=S,Left-Right "
    "Hilite,-100,100,0\r";

int32_t amount, upDown, leftRight;

void StoreParams(const zdl::Params& p) {
  amount = p.Int(1);
  upDown = p.Int(2);
  leftRight = p.Int(3);
}

// Both lengths depend on small integers alone: the edge length on |v|, |h| <= 510 (the
// relief of 0..255 values), the channel's on z <= nearest(1020 √2) and the value.
zdl::KnownValues<511, 511> knownEdges;
zdl::KnownValues<1444, 256> knownLengths;

int32_t Channel(int32_t v, int32_t z, int32_t s) {
  const int32_t w = knownLengths.Get(
      z, v, [=] { return zdl::Nearest(std::sqrt(double(z) * z + double(v) * v)); });
  return zdl::Clamp255(v + amount * ((((v + 15) * s) >> 9) + std::abs(z - w) - v + 60) / 255);
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t source) {
    const zdl::Neighbourhood nb = zdl::Neighbourhood::At(x, y);
    const int32_t v = nb.VerticalRelief(), h = nb.HorizontalRelief();
    const int32_t z = knownEdges.Get(std::abs(v), std::abs(h), [=] {
      const double legV = std::abs(2 * v), legH = std::abs(2 * h);
      return zdl::Nearest(std::sqrt(legV * legV + legH * legH));
    });
    const int32_t s = zdl::Sin(zdl::Highlighted(v, upDown) + zdl::Highlighted(h, leftRight));
    return zdl::Pack(Channel(zdl::Red(source), z, s), Channel(zdl::Green(source), z, s),
                     Channel(zdl::Blue(source), z, s));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
