// Emboss Inbo: a tinted relief whose light angle comes from each channel against the
// edge strength.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "frame/effect.h"
#include "frame/known_values.h"
#include "frame/neighbourhood.h"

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
int32_t Channel(int32_t v, int32_t tint, int32_t base, int32_t tilt) {
  const int32_t a = CachedAngle(v, base - (tint * 80) / 255);
  return zdl::Clamp255(v + amount * (a + tilt - v + 40) / 255);
}

void Render() {
  zdl::ForEachPixel([](int32_t x, int32_t y, uint32_t source) {
    const zdl::Neighbourhood nb = zdl::Neighbourhood::At(x, y);
    const int32_t v = nb.VerticalRelief(), h = nb.HorizontalRelief();
    const int32_t tilt = zdl::Highlighted(v, upDown) + zdl::Highlighted(h, leftRight);
    const int32_t base = std::abs(2 * v) + std::abs(2 * h) + zdl::Luminance(source) / 2 + 20;
    return zdl::Pack(Channel(zdl::Red(source), tintRed, base, tilt),
                     Channel(zdl::Green(source), tintGreen, base, tilt),
                     Channel(zdl::Blue(source), tintBlue, base, tilt));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
