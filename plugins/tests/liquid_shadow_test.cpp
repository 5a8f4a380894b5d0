/*
 * Checks the effect against LiquidShadow, which keeps no state between pixels. A 3x3 kernel built
 * from three sliders weighs the red values around a pixel, and the sum divided by the gap between
 * the Fluid level and the pixel's brightness gives a displacement d. Five samples displaced by d
 * are then blended per channel. A second test pins the case where the gap is 0.
 */
#include <gtest/gtest.h>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-liquid-shadow",
    .name = "Liquid Shadow",
    .version = "2.00",
    .opt = "P",
    .help = "ZDL.HLP,3100",
    .params = {Slider("Translation 1", 0, 255, 219), Slider("Translation 2", 0, 255, 210),
               Slider("Edges", 0, 255, 91), Slider("Fluid", 0, 255, 48)},
});

int Byte(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn LiquidShadow(const Case& c) {
  const long long k1 = 400 * c.P(1) / 255 - 200, k2 = 400 * c.P(2) / 255 - 200,
                  k3 = 400 * c.P(3) / 255 - 200;
  const long long K[3][3] = {{k3, k3, k2}, {k1, 1, k1}, {k2, -k3, -k3}};
  // Falls from 2500 at Fluid 0 to 0 at Fluid 255. Brightness is at most 255, so m can be 0 only
  // from Fluid 229 up, where the level is 255.
  const int level = (-2500 * c.P(4)) / 255 + 2500;
  return [&c, K, level](int x, int y) {
    const uint32_t own = c.src.at(x, y);
    const int lum = (77 * Byte(own, 16) + 151 * Byte(own, 8) + 28 * Byte(own, 0)) >> 8;
    const long long m = level - lum;
    long long d = 0;
    if (m != 0) {
      long long sum = 0;
      for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
          sum += K[row][col] * Byte(c.Clamped(x + col - 1, y + row - 1), 16);
      }
      d = sum / m;
    }
    // d may be negative or far larger than the image, so each sample goes through Clamped.
    const uint32_t A = c.Clamped(x - d - 2, y + d - 2), B = c.Clamped(x + d - 1, y + d - 1);
    const uint32_t C = c.Clamped(x + d, y - d), D = c.Clamped(x + d + 1, y - d + 1);
    const uint32_t E = c.Clamped(x + d + 2, y + d + 2);
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      // The weights add up to 128, so the shift by 7 gives a mean that stays within 0 to 255
      // without clamping.
      const int v = (13 * Byte(A, shift) + 32 * Byte(B, shift) + 38 * Byte(C, shift) +
                     32 * Byte(D, shift) + 13 * Byte(E, shift)) >>
                    7;
      out |= uint32_t(v) << shift;
    }
    return out;
  };
}

TEST(LiquidShadow, MatchesTranscription) {
  ExpectMatchesTranscription("effect-liquid-shadow", LiquidShadow);
}

// Fluid 255 puts the level at 0: a pixel whose brightness is 0 gets d = 0 however
// strong its red neighbourhood, and blends the diagonal (x-2, y-2) .. (x+2, y+2).
TEST(LiquidShadow, LevelEqualToBrightnessBlendsTheDiagonal) {
  Image src = UniformImage(5, 5, 0x04C80000);
  // The largest blue, 8, contributes 28 * 8 = 224, which the shift by 8 still brings down to 0.
  for (int i = 0; i < 5; ++i) src.at(i, i) = 0x04000000u | uint32_t(i * 2);  // brightness 0
  ParamValues values = Defaults(LibraryParams("effect-liquid-shadow"));
  values.ints[4] = 255;
  const Image out = RunEffect("effect-liquid-shadow", src, values, {}).dst;
  EXPECT_EQ(out.at(2, 2),
            0x04000000u | uint32_t((13 * 0 + 32 * 2 + 38 * 4 + 32 * 6 + 13 * 8) >> 7));
}

}  // namespace
