/*
 * Registers the effect's name, version and sliders, then checks its output against LightEater, a
 * per-pixel reference. LightEater derives constants from the sliders and returns a lambda that
 * computes one pixel per call. The lambda carries the red sum of the last processed 3x3
 * neighbourhood in q, so results depend on the visiting order and each run needs a fresh lambda
 * with q at 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

const bool registered = RegisterEffectProperties({
    .library = "effect-light-eater",
    .name = "Lighteater",
    .version = "2.00",
    .opt = "P",
    .help = "ZDL2.HLP,1700",
    .params = {Slider("Reflection 1", 0, 255, 10), Slider("Reflection 2", 0, 255, 20),
               Slider("Shine 1", 0, 255, 163), Slider("Shine 2", 0, 255, 0),
               Slider("Tonic 1", 0, 255, 117), Slider("Tonic 2", 0, 255, 96),
               Slider("Hunger", 0, 255, 35)},
});

int Byte(uint32_t p, int shift) { return (p >> shift) & 255; }

PixelFn LightEater(const Case& c) {
  // Neither divisor can reach 0 for sliders from 0 to 255: d1 runs from 15 down to 3, d2 from -20
  // up to -3.
  const int f1 = c.P(1) * 19 / 255 + 1, d1 = (-12 * c.P(3)) / 255 + 15;
  const int f2 = (-38 * c.P(2)) / 255 - 2, d2 = 17 * c.P(4) / 255 - 20;
  return [&c, f1, d1, f2, d2, q = 0](int x, int y) mutable {
    const uint32_t own = c.src.at(x, y);
    const int lum = (77 * Byte(own, 16) + 151 * Byte(own, 8) + 28 * Byte(own, 0)) >> 8;
    const int L = lum - Case::CosTable((f1 * q) & 1023) / d1 - Case::CosTable((q * f2) & 1023) / d2;
    int Q = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) Q += Byte(c.Clamped(x + dx, y + dy), 16);
    }
    // L was rippled with the previous pixel's sum, while this term needs the current Q, so q is
    // replaced only afterwards.
    const int s = Case::SinTable((L - Q) & 1023) * c.P(7) / 255;
    q = Q;
    const uint32_t F = c.src.at(std::min(Q, c.width() - 1), std::min(lum, c.height() - 1));
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      const int v = Byte(own, shift);
      const int r = v + c.P(5) * (std::abs(v - L) - v + 66) / 255 +
                    std::abs(L - Byte(F, shift)) * c.P(6) / 255 + s;
      out |= uint32_t(std::clamp(r, 0, 255)) << shift;
    }
    return out;
  };
}

TEST(LightEater, MatchesTranscription) {
  ExpectMatchesTranscription("effect-light-eater", LightEater);
}

// Only processed pixels pass their sum on: unselecting a pixel changes its right-hand
// neighbour's result, exactly as the transcription predicts.
TEST(LightEater, SelectionChangesTheCarriedSum) {
  std::mt19937 rng(4);
  Image src = RandomImage(6, 1, rng, false);
  src.at(0, 0) = 0x04FF00FF;
  src.at(1, 0) = 0x0400FF00;
  src.at(2, 0) = 0x04101010;
  RunSetup setup;
  setup.masked = true;
  const ParamValues values = Defaults(LibraryParams("effect-light-eater"));
  const Image all = RunEffect("effect-light-eater", src, values, setup).dst;
  // Clearing only the flag byte leaves the colour, and so every neighbourhood sum, unchanged.
  // Pixel 2 now receives q = 1530 from pixel 0 instead of 813 from pixel 1.
  src.at(1, 0) &= 0x00FFFFFF;
  const Image skipped = RunEffect("effect-light-eater", src, values, setup).dst;
  EXPECT_EQ(skipped, Transcribe(LightEater, src, values, setup));
  EXPECT_NE(skipped.at(2, 0), all.at(2, 0));
}

}  // namespace
