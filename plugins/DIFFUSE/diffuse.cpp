// Diffuse: each pixel is replaced by a random neighbour within the radius, or keeps
// its colour when it is the darker or lighter of the two, as the mode asks.
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Diffuse\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,700\r"
    "Par1=S,Radius,1,24,4\rPar2=L,Mode,3,Darken,Normal,Lighten,2\r";

enum Mode { kDarken = 1, kNormal, kLighten };

int32_t radius, mode;

void StoreParams(const zdl::Params& p) {
  radius = p.Int(1);
  mode = p.Int(2);
}

// A random offset -radius..radius that keeps `at` inside 0..size-1; one draw per try.
int32_t OffsetInside(int32_t at, int32_t size) {
  const int64_t choices = 2 * radius + 1;
  for (;;) {
    const int32_t offset = static_cast<int32_t>(zdl::Random() * choices >> 15) - radius;
    if (at + offset >= 0 && at + offset < size) return offset;
  }
}

void Render() {
  const EffectRecord& record = zdl::Record();
  zdl::ForEachPixel([&record](int32_t x, int32_t y, uint32_t source) {
    const int32_t ox = OffsetInside(x, record.width);
    const int32_t oy = OffsetInside(y, record.height);
    const uint32_t other = zdl::Source(x + ox, y + oy);
    const int32_t d = 3 * (zdl::Red(source) - zdl::Red(other)) +
                      6 * (zdl::Green(source) - zdl::Green(other)) +
                      (zdl::Blue(source) - zdl::Blue(other));
    const bool keep = (mode == kDarken && d < 0) || (mode == kLighten && d > 0);
    return keep ? source : other;
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
