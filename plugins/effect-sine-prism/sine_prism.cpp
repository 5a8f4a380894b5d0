// Sine Prism: each output channel averages one chosen channel of three copies of the
// image bounced along sine waves of the column and row.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sine Prism\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,1000\r"
    "Par1=O,Color,6D50A9\rPar2=S,Red Bounce,-100,100,45\rPar3=S,Green Bounce,-100,100,-85\r"
    "Par4=S,Blue Bounce,-100,100,100\r";

// Per output channel (red, green, blue): the byte of the Color parameter that picks
// the source channel, and the bounce.
int32_t chooser[3], bounce[3];

constexpr int64_t kBounceDivisors[] = {1200, 1000, 800};

void StoreParams(const zdl::Params& p) {
  const uint32_t color = static_cast<uint32_t>(p.Int(1));
  chooser[0] = zdl::Red(color);
  chooser[1] = zdl::Green(color);
  chooser[2] = zdl::Blue(color);
  for (int k = 0; k < 3; ++k) bounce[k] = p.Int(2 + k);
}

// Output channel k from the three samples bounced by bounce[k]: a chooser up to 85
// takes blue (with the rounding offset 11, 12 or 13), above 171 red, otherwise green.
int32_t PrismChannel(int k, int32_t x, int32_t y, uint32_t own, int64_t sinX, int64_t sinY) {
  int32_t red = 0, green = 0, blue = 0;
  for (const int64_t divisor : kBounceDivisors) {
    const uint32_t sample =
        zdl::SampleClamped(x + (bounce[k] * sinY) / divisor, y + (bounce[k] * sinX) / divisor);
    red += zdl::Red(sample);
    green += zdl::Green(sample);
    blue += zdl::Blue(sample);
  }
  if (chooser[k] <= 85) return (((blue + 11 + k) >> 2) + zdl::Blue(own)) >> 1;
  if (chooser[k] > 171) return ((red >> 2) + zdl::Red(own)) >> 1;
  return ((green >> 2) + zdl::Green(own)) >> 1;
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t own) {
    const int64_t sinX = zdl::Sin(x), sinY = zdl::Sin(y);
    return zdl::Pack(PrismChannel(0, x, y, own, sinX, sinY), PrismChannel(1, x, y, own, sinX, sinY),
                     PrismChannel(2, x, y, own, sinX, sinY));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
