// Effects that sample along a direction or by waves: Emboss, Color Edges, BubbleCross
// and Advanced Liquid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "support/effect_families.h"
#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;

// Checks four effect libraries against pixel functions written out here, then pins a few results
// worked out by hand. The array exists for its initialisers, which register the expected details
// and sliders of each library during static initialisation. Each pixel function takes a Case,
// works out what is constant for the image and returns a lambda that yields one output pixel. That
// lambda keeps a reference to the Case, which must outlive it. Slider numbers given to c.P start
// at 1 and follow the params lists, so lists and formulas must change together.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "EMBOSS",
        .name = "Emboss",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL.HLP,600",
        .params = {Slider("Angle", 0, 359, 0), Slider("Depth", 1, 10, 1),
                   Slider("Strength", 1, 600, 100), Check("Gray Background", 1)},
    }),
    RegisterEffectProperties({
        .library = "effect-color-edges",
        .name = "Color Edges",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,2600",
        .params = {Slider("Red 1", 0, 255, 142), Slider("Red 2", 0, 255, 137),
                   Slider("Green 1", 0, 255, 110), Slider("Green 2", 0, 255, 141),
                   Slider("Blue 1", 0, 255, 130), Slider("Blue 2", 0, 255, 121)},
    }),
    RegisterEffectProperties({
        .library = "effect-bubble-cross",
        .name = "BubbleCross",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,300",
        .params = {Slider("X Frequency", 0, 255, 226), Slider("Y Frequency", 0, 255, 226),
                   Slider("X Amplitude", 3, 16, 4), Slider("Y Amplitude", 3, 16, 4),
                   Slider("Bubble <-> Cross", 0, 255, 255)},
    }),
    RegisterEffectProperties({
        .library = "effect-advanced-liquid",
        .name = "Advanced Liquid",
        .version = "2.00",
        .opt = "P",
        .help = "ZDL.HLP,1000",
        .params = {Slider("Rippler1", 1, 10, 1), Slider("Rippler2", 1, 10, 4),
                   Slider("HiLite1", 4, 15, 6), Slider("HiLite2", 4, 20, 10),
                   Slider("Blender", 0, 255, 125), Slider("Flooder", -10, 100, 50)},
    }),
};

PixelFn Emboss(const Case& c) {
  const double t = c.P(1) * std::numbers::pi / 180;
  // Adding 0.5 before floor rounds to the nearest pixel. At depth 3, angle 0 gives (3, 0) and
  // angle 90 gives (0, -3): oy is negated because rows are numbered downwards.
  const int64_t ox = (int64_t)std::floor(std::cos(t) * c.P(2) + 0.5);
  const int64_t oy = -(int64_t)std::floor(std::sin(t) * c.P(2) + 0.5);
  return [&c, ox, oy](int x, int y) {
    const uint32_t f = c.Clamped(x - ox, y - oy), g = c.Clamped(x + ox, y + oy);
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      const int64_t base = c.P(4) ? 127 : Chan(c.src.at(x, y), n);
      out[n] = base + (Chan(g, n) - Chan(f, n)) * c.P(3) / 100;
    }
    return Rgb(out);
  };
}

PixelFn ColorEdges(const Case& c) {
  return [&c](int x, int y) {
    // Maps 0..255 to -50..50, in 640ths of the width. Slider 142 gives 14200 / 255 = 55, less 50
    // is 5: five pixels at width 640, but none at width 64.
    auto o = [&c](int P) { return c.width() * (P * int64_t{100} / 255 - 50) / 640; };
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      const int64_t oa = o(c.P(2 * n + 1)), ob = o(c.P(2 * n + 2));
      const int64_t own = Chan(c.src.at(x, y), n);
      const double da = std::sqrt(double(std::llabs(own - Chan(c.Clamped(x + oa, y + oa), n))));
      const double db = std::sqrt(double(std::llabs(own - Chan(c.Clamped(x + ob, y + ob), n))));
      // The product of the roots is the geometric mean of the two differences: 16 and 25 give 4 *
      // 5 = 20, so 235. One sample equal to the pixel is enough to give 255.
      out[n] = (int64_t)std::nearbyint(255.0 - db * da);
    }
    return Rgb(out);
  };
}

// The average of each channel over four pixels.
uint32_t MeanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  int64_t out[3];
  for (int n = 0; n < 3; ++n) out[n] = (Chan(a, n) + Chan(b, n) + Chan(c, n) + Chan(d, n)) >> 2;
  return Rgb(out);
}

PixelFn BubbleCross(const Case& c) {
  // A higher slider means a shorter wave: 0 gives a period of 50 pixels, 226 gives 9 and 255 gives
  // 3, so within the slider range the divisor is never zero.
  const int64_t F1 = (-47 * c.P(1)) / 255 + 50, F2 = (-47 * c.P(2)) / 255 + 50;
  return [&c, F1, F2](int x, int y) {
    const int64_t d = Case::SinTable((x * 1024LL / F1) & 1023) / (512 / c.P(4));
    const int64_t e = Case::SinTable((y * 1024LL / F2) & 1023) / (512 / c.P(3));
    const int64_t f = 2 * std::llabs(d - e) * c.P(5) / 255;
    return MeanOfFour(c.Clamped(x + d + f, y + e + f), c.Clamped(x - d - f, y - e - f),
                      c.Clamped(x + e + f, y + d + f), c.Clamped(x - e - f, y - d - f));
  };
}

// The carry runs along each row of the rectangle from its left end, through selected
// and unselected pixels alike.
PixelFn AdvancedLiquid(const Case& c) {
  const int left = c.setup.rect.right < c.setup.rect.left ? 0 : c.setup.rect.left;
  return [&c, left](int x, int y) {
    unsigned short q = 0;
    int64_t L = 0;
    // Each step overwrites L and then q, so L at x depends on the pixel itself and on the red sum
    // around x - 1. Walking afresh for each pixel makes the result independent of the order in
    // which pixels are requested.
    for (int px = left; px <= x; ++px) {
      const uint32_t p = c.src.at(px, y);
      L = (3 * Chan(p, 0) + 6 * Chan(p, 1) + Chan(p, 2)) / 10 -
          Case::CosTable((q * c.P(1)) & 1023) / c.P(3) -
          Case::CosTable((q * c.P(2)) & 1023) / c.P(4);
      q = 0;
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = px - 1; nx <= px + 1; ++nx) {
          // Neighbours outside the image are skipped, not clamped, so an image corner sums four
          // pixels. Nine reds reach at most 2295, which fits q.
          if (nx >= 0 && ny >= 0 && nx < c.width() && ny < c.height())
            q += Chan(c.src.at(nx, ny), 0);
        }
      }
    }
    const int64_t m = L * c.P(5) / 765 + L / 6 - c.P(6);
    return MeanOfFour(c.Clamped(x + m, y + m), c.Clamped(x - m, y + m), c.Clamped(x - m, y - m),
                      c.Clamped(x + m, y - m));
  };
}

TEST(DirectionalDisplacement, MatchesTranscriptions) {
  ExpectEachMatchesTranscription({
      {"EMBOSS", Emboss},
      {"effect-color-edges", ColorEdges},
      {"effect-bubble-cross", BubbleCross},
      {"effect-advanced-liquid", AdvancedLiquid},
  });
}

// In a flat image each clamped sample equals the pixel, so the differences are zero whatever the
// offsets.
TEST(DirectionalDisplacement, FlatImages) {
  const struct {
    const char* library;
    ParamValues values;
    uint32_t src, expected;
  } kCases[] = {
      {"effect-color-edges", DefaultsWith("effect-color-edges", {}), 0x05123456,
       0x05FFFFFF},  // 255 - 0
      {"EMBOSS", DefaultsWith("EMBOSS", {{1, 90}, {2, 3}, {3, 600}, {4, 1}}), 0x07C83214,
       0x077F7F7F},  // grey 127
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.library);
    for (uint32_t p : RunEffect(c.library, UniformImage(9, 7, c.src), c.values, {}).dst.pixels) {
      ASSERT_EQ(p, c.expected);
    }
  }
}

// Angle 90 lights from above: grey + (above - below) × strength / 100.
TEST(DirectionalDisplacement, EmbossAtNinetyDegreesComparesAboveWithBelow) {
  Image src = UniformImage(3, 5, 0x01000000);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 3; ++x) src.at(x, y) |= uint32_t(40 * y) << 16 | uint32_t(10 * y);
  }
  const Image out = RunEffect("EMBOSS", src, DefaultsWith("EMBOSS", {{1, 90}, {3, 150}}), {}).dst;
  // Row 2 has red 40 above and 120 below, so 127 - 120 = 7; blue has 10 and 30, so 127 - 30 = 97.
  EXPECT_EQ(out.at(1, 2), 0x01000000u | uint32_t(127 - 80 * 150 / 100) << 16 | 0x7F00u |
                              uint32_t(127 - 20 * 150 / 100));
  // Nothing lies above row 0, so clamping samples row 0 itself: red is 127 - 60 = 67.
  EXPECT_EQ(out.at(1, 0), 0x01000000u | uint32_t(127 - 40 * 150 / 100) << 16 | 0x7F00u |
                              uint32_t(127 - 10 * 150 / 100));
}

}  // namespace
