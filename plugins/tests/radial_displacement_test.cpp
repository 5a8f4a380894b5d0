// Effects that sample along the polar ray about the image centre or toward a wind
// centre.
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

// Checks four effects by recomputing their pixels from formulas written out here. The array
// registers each effect's expected descriptor during static initialisation, before the tests run.
// Each transcription takes a case and returns a function of x and y, which reduces the pixel to a
// rounded radius and angle or a pull toward the wind centre, samples the clamped source and
// averages per channel. The returned functions hold the case by reference, so it must outlive
// them. The last two tests fix edge values that can be worked out by hand.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "effect-colors-of-a-fairground",
        .name = "Colors of a Fairground",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,2200",
        .params = {Slider("Red X", 0, 255, 35), Slider("Red Y", 0, 255, 21),
                   Slider("Green X", 0, 255, 21), Slider("Green Y", 0, 255, 24),
                   Slider("Blue X", 0, 255, 25), Slider("Blue Y", 0, 255, 31)},
    }),
    RegisterEffectProperties({
        .library = "effect-color-pushout",
        .name = "Color Pushout",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,1800",
        .params = {Slider("Red", 0, 255, 236), Slider("Green", 0, 255, 157),
                   Slider("Blue", 0, 255, 70), Slider("Divider", 1, 5, 3)},
    }),
    RegisterEffectProperties({
        .library = "effect-radial-shoved",
        .name = "Radial Shoved",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,1800",
        .params = {Slider("Push Out Factor", 0, 255, 190)},
    }),
    RegisterEffectProperties({
        .library = "effect-wind-blow",
        .name = "Wind Blow",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,3000",
        .params = {Slider("X", 0, 255, 128), Slider("Y", 0, 255, 128), Slider("Speed", 0, 255, 255),
                   Slider("Strength", 0, 255, 196)},
    }),
};

// Rounded radius and angle (1024 steps per turn) about (width / 2, height / 2).
struct RadiusAngle {
  int64_t r, a;
};
// The centre is found by integer halving, so it is a whole pixel: 23 × 17 gives (11, 8). Angles
// run from -512 to 512, and the centre itself gets radius and angle 0.
RadiusAngle PolarAt(const Case& c, int x, int y) {
  const int64_t dx = x - c.width() / 2, dy = y - c.height() / 2;
  if (dx == 0 && dy == 0) return {0, 0};
  return {(int64_t)std::nearbyint(std::sqrt(double(dx * dx + dy * dy))),
          (int64_t)std::nearbyint(std::atan2(double(dy), double(dx)) * 512.0 / std::numbers::pi)};
}

// The clamped source at radius q and angle a about the centre.
uint32_t AtRadius(const Case& c, int64_t q, int64_t a) {
  // The shift divides by 512 and rounds down, so a product of -1 moves the sample by -1, not 0. A
  // negative q lands on the far side of the centre.
  return c.Clamped(c.width() / 2 + ((q * Case::CosTable(a)) >> 9),
                   c.height() / 2 + ((q * Case::SinTable(a)) >> 9));
}

PixelFn Fairground(const Case& c) {
  return [&c](int x, int y) {
    const RadiusAngle at = PolarAt(c, x, y);
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      // Each channel has its own slider pair: an angle in steps and a distance scaled to a height
      // of 640. At height 320, Blue Y 31 becomes 31 * 320 / 640 = 15. Four channels sum to at most
      // 1020, so the shift by 2 needs no clamp.
      const int64_t X = c.P(2 * n + 1), q = c.P(2 * n + 2) * (int64_t)c.height() / 640;
      out[n] =
          (Chan(AtRadius(c, at.r + q, at.a + X), n) + Chan(AtRadius(c, at.r - q, at.a - X), n) +
           Chan(AtRadius(c, at.r + q, at.a - X), n) + Chan(AtRadius(c, at.r - q, at.a + X), n)) >>
          2;
    }
    return Rgb(out);
  };
}

PixelFn Pushout(const Case& c) {
  return [&c](int x, int y) {
    const RadiusAngle at = PolarAt(c, x, y);
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      // The slider picks one of ten steps before scaling by width. At width 640, Blue 70 gives 70
      // * 9 / 255 = 2, then 640 * 3 / 64 = 30 pixels.
      const int64_t k = c.width() * (c.P(n + 1) * 9 / 255 + 1) / 64;
      out[n] = std::min((Chan(c.src.at(x, y), n) + Chan(AtRadius(c, at.r + k, at.a), n) +
                         Chan(AtRadius(c, at.r - k, at.a), n)) /
                            c.P(4),
                        int64_t{255});
    }
    return Rgb(out);
  };
}

PixelFn RadialShoved(const Case& c) {
  // The added 1 keeps the shove at one pixel or more, even at factor 0. At width 640 the default
  // 190 gives q = 190 and k = 73 + 1 = 74.
  const int64_t q = c.P(1) * (c.width() / 2) / 320, k = q * 99 / 255 + 1;
  return [&c, k](int x, int y) {
    const RadiusAngle at = PolarAt(c, x, y);
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      out[n] = (Chan(AtRadius(c, at.r + k, at.a), n) + Chan(c.src.at(x, y), n) +
                Chan(AtRadius(c, at.r - k, at.a), n)) /
               3;
    }
    return Rgb(out);
  };
}

PixelFn WindBlow(const Case& c) {
  // Each weight is cut to an integer before the next is derived, so the order matters. Strength
  // 196 gives 65, 33, 16 and 8, and a total of 250 with the pixel's own 128. Strength 0 leaves
  // only the own pixel.
  const int64_t S = c.P(4), w1 = S * 128 / 384, w2 = w1 * S / 384, w3 = w2 * S / 384,
                w4 = S * w3 / 384;
  const int64_t total = w1 + w2 + w3 + w4 + 128;
  return [&c, w1, w2, w3, w4, total](int x, int y) {
    // The wind centre runs against the sliders: X 0 puts it at the full width, X 255 at column 0.
    // At width 100 and X 128 it is column 49; for x = 0 at speed 255 the four samples then lie 6,
    // 12, 24 and 48 columns along.
    const int64_t tx = c.P(3) * (c.width() * (int64_t{255} - c.P(1)) / 255 - x);
    const int64_t ty = c.P(3) * (c.height() * (int64_t{255} - c.P(2)) / 255 - y);
    const uint32_t s1 = c.Clamped(x + tx / 2048, y + ty / 2048),
                   s2 = c.Clamped(x + tx / 1024, y + ty / 1024);
    const uint32_t s3 = c.Clamped(x + tx / 512, y + ty / 512),
                   s4 = c.Clamped(x + tx / 256, y + ty / 256);
    int64_t out[3];
    for (int n = 0; n < 3; ++n) {
      out[n] = (w1 * Chan(s1, n) + 128 * Chan(c.src.at(x, y), n) + w2 * Chan(s2, n) +
                w3 * Chan(s3, n) + w4 * Chan(s4, n)) /
               total;
    }
    return Rgb(out);
  };
}

TEST(RadialDisplacement, MatchesTranscriptions) {
  ExpectEachMatchesTranscription({
      {"effect-colors-of-a-fairground", Fairground},
      {"effect-color-pushout", Pushout},
      {"effect-radial-shoved", RadialShoved},
      {"effect-wind-blow", WindBlow},
  });
}

TEST(RadialDisplacement, WindBlowWithoutSpeedReturnsTheImage) {
  // At speed 0 all five samples are the pixel itself, so the weighted sum is total times the
  // channel and divides back exactly, whatever the strength.
  std::mt19937 rng(4);
  const Image src = RandomImage(23, 17, rng, false);
  for (int strength : {0, 196, 255}) {
    EXPECT_EQ(RunEffect("effect-wind-blow", src,
                        DefaultsWith("effect-wind-blow", {{3, 0}, {4, strength}}), {})
                  .dst,
              src);
  }
}

// Divider 1 adds three full channels: 3 × 0x90 and 3 × 0x60 saturate, 3 × 0x50 does not.
TEST(RadialDisplacement, ColorPushoutWithDividerOneSaturates) {
  const ParamValues values = DefaultsWith("effect-color-pushout", {{4, 1}});
  for (uint32_t p :
       RunEffect("effect-color-pushout", UniformImage(9, 7, 0x04906050), values, {}).dst.pixels) {
    ASSERT_EQ(p, 0x04FFFFF0u);
  }
}

}  // namespace
