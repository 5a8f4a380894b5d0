/*
 * Checks the effect against LiquidMetal, whose lambda turns brightness into a rippled level m and
 * colours it channel by channel. The ripple phase comes from q, the red sum around the previously
 * processed pixel, so pixels must be visited in the effect's order, starting from q = 0.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-liquid-metal",
    .name = "Liquid Metal",
    .version = "2.00",
    .opt = "PW",
    .help = "ZDL2.HLP,1900",
    .params = {Slider("Reflection 1", 0, 255, 2), Slider("Reflection 2", 0, 255, 103),
               Slider("Shine 1", 0, 255, 182), Slider("Shine 2", 0, 255, 105),
               Slider("Shine 3", 0, 255, 2), Slider("Color", 0, 255, 255)},
});

int Byte(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn LiquidMetal(const Case& c) {
  const int f1 = c.P(1) * 15 / 255 + 1, d1 = (-12 * c.P(3)) / 255 + 15;
  const int f2 = 32 * c.P(2) / 255 + 2, d2 = 17 * c.P(4) / 255 - 20;
  return [&c, f1, d1, f2, d2, q = 0](int x, int y) mutable {
    const uint32_t own = c.src.at(x, y);
    const int R = Byte(own, 16), G = Byte(own, 8), B = Byte(own, 0);
    const int lum = (77 * R + 151 * G + 28 * B) >> 8;
    const int m = lum - Case::CosTable((f1 * q) & 1023) / d1 - Case::CosTable((q * f2) & 1023) / d2;
    // This is the last use of the previous pixel's sum; resetting q any earlier would change both
    // the ripple and the shine.
    const int o = Case::SinTable((m + q) & 1023);
    q = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) q += Byte(c.Clamped(x + dx, y + dy), 16);
    }
    // Z lifts the brightest channel to 255: R, G, B of 200, 100, 50 give Z = 55 and sums of 255,
    // 155, 105. At Color 255 the brightest channel becomes m + shine; at Color 0 all three do.
    const int Z = 255 - std::max({R, G, B});
    const int Y = (255 - c.P(6)) * m / 255;
    const int shine = (o / 5 + 30) * c.P(5) / 255;
    const int b = Y + c.P(6) * (Z + B) * m / 65025 + shine;
    const int r = (R + Z) * c.P(6) * m / 65025 + Y + shine;
    const int g = Y + m * c.P(6) * (G + Z) / 65025 + shine;
    return uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 |
           uint32_t(std::clamp(b, 0, 255));
  };
}

TEST(LiquidMetal, MatchesTranscription) {
  ExpectMatchesTranscription("effect-liquid-metal", LiquidMetal);
}

}  // namespace
