// Emboss Inbo: a tinted relief whose light angle comes from each channel against the
// edge strength.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "frame/effect.h"
#include "frame/known_values.h"
#include "frame/neighbourhood.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Emboss Inbo\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,700\r"
    "Par1=S,Amount,0,255,255\rPar2=S,Up-Down Hilite,-100,100,57\rPar3=S,Left-Right "
    "Hilite,-100,100,-53\r"
    "Par4=O,Color,734242\r";

int32_t amount, upDown, leftRight;
int32_t tintRed, tintGreen, tintBlue;

void StoreParams(const zdl::Params& p) {
  amount = p.Int(1);
  upDown = p.Int(2);
  leftRight = p.Int(3);
  tintRed = zdl::Red(uint32_t(p.Int(4)));
  tintGreen = zdl::Green(uint32_t(p.Int(4)));
  tintBlue = zdl::Blue(uint32_t(p.Int(4)));
}

int32_t Angle(int32_t v, int32_t k) {
  return v == 0 && k == 0
             ? 0
             : zdl::Nearest(std::atan2(double(v), double(k)) * 512.0 / std::numbers::pi);
}

// The angle depends on nothing but the channel value v and k, which the relief keeps
// within 20 - 80 .. 2 × 1020 + 127 + 20.
constexpr int32_t kLowestK = 20 - 80, kHighestK = 2 * 1020 + 127 + 20;
zdl::KnownValues<256, kHighestK - kLowestK + 1> knownAngles;

int32_t CachedAngle(int32_t v, int32_t k) {
  if (k < kLowestK || k > kHighestK) return Angle(v, k);
  return knownAngles.Get(v, k - kLowestK, [=] { return Angle(v, k); });
}

// v: the channel, tint: the colour's channel, base: e + l + 20, tilt: u + h.
[[gnu::always_inline]] inline int32_t Channel(int32_t v, int32_t tint, int32_t base, int32_t tilt) {
  const int32_t a = CachedAngle(v, base - (tint * 80) / 255);
  return zdl::Clamp255(v + amount * (a + tilt - v + 40) / 255);
}

void Render() {
  // The four neighbours in the pixel loop from locals: a store to the destination might
  // alias the record for all the compiler knows, which would have it read the record
  // again for every neighbour. Edge pixels repeat outside the image.
  const EffectRecord& r = zdl::Record();
  const uint32_t* const image = r.src;
  const int32_t width = r.width, height = r.height;
  zdl::ForEachPixel([=](int32_t x, int32_t y, uint32_t source) {
    const uint32_t* row = image + static_cast<size_t>(y) * static_cast<size_t>(width);
    const uint32_t north = y > 0 ? row[x - width] : row[x];
    const uint32_t south = y + 1 < height ? row[x + width] : row[x];
    const uint32_t west = row[x > 0 ? x - 1 : 0];
    const uint32_t east = row[x + 1 < width ? x + 1 : width - 1];
    const int32_t v = 2 * zdl::Red(north) - 2 * zdl::Red(south);
    const int32_t h = 2 * zdl::Red(west) - 2 * zdl::Red(east);
    const int32_t tilt = zdl::Highlighted(v, upDown) + zdl::Highlighted(h, leftRight);
    const int32_t base = std::abs(2 * v) + std::abs(2 * h) + zdl::Luminance(source) / 2 + 20;
    return zdl::Pack(Channel(zdl::Red(source), tintRed, base, tilt),
                     Channel(zdl::Green(source), tintGreen, base, tilt),
                     Channel(zdl::Blue(source), tintBlue, base, tilt));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
