// Emboss Kirkle: a relief lit by the sine of its own edge strength.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/neighbourhood.h"
#include "frame/values.h"

namespace {

// The sliders are held in values, and Render reads them for each pixel: the two neighbour slopes
// give one sine and one offset, which Channel then applies to red, green and blue alike.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Emboss Kirkle\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,900\r"
    "Par1=S,Amount,0,255,225\rPar2=S,Up-Down Hilite,-100,100,57\rPar3=S,Left-Right "
    "Hilite,-100,100,-22\r";

zdl::Values<int32_t, int32_t, int32_t> values;
auto& [amount, upDown, leftRight] = values;

int32_t Channel(int32_t v, int32_t s, int32_t t) {
  // An amount of 0 leaves v as it is and 255 replaces it by ((s * v) >> 9) + t: v = 200, s = 256
  // and t = 46 give 100 + 46 = 146.
  return zdl::Clamp255(v + amount * (((s * v) >> 9) + t - v) / 255);
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t source) {
    const zdl::Neighbourhood nb = zdl::Neighbourhood::At(x, y);
    const int32_t v = nb.VerticalRelief(), h = nb.HorizontalRelief();
    const int32_t s = zdl::Sin(std::abs(2 * v) + std::abs(2 * h));
    const int32_t t = zdl::Highlighted(v, upDown) + zdl::Highlighted(h, leftRight) + 46;
    return zdl::Pack(Channel(zdl::Red(source), s, t), Channel(zdl::Green(source), s, t),
                     Channel(zdl::Blue(source), s, t));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
