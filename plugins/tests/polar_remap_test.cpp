// Effects that remap the image in polar coordinates about its centre: Polar
// Transform, Circulator, Evanescence, BlowOut and Radial Mirror.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "support/effect_properties.h"
#include "support/polar_reference.h"
#include "support/targeted_runs.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;
using i64 = int64_t;

const bool registered = [] {
  const EffectSpec specs[] = {
      {.library = "effect-polar-transform",
       .name = "Polar Transform",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2900",
       .params = {Slider("Slices", 1, 180, 6), Slider("Scale", 1, 100, 50),
                  Check("Horizontal Mirror", 0), Check("Vertical Mirror", 0)}},
      {.library = "effect-ring-unwrap",
       .name = "Circulator",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL3.HLP,3100",
       .params = {Slider("Radius", 0, 255, 71), Slider("Thickness", 0, 255, 77),
                  Slider("Y Start", 0, 255, 74), Slider("Y Scale", 0, 255, 65),
                  Slider("Rotation", 0, 255, 131)}},
      {.library = "effect-vanishing-rings",
       .name = "Evanescence",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2600",
       .params = {Slider("Zoom", 0, 30, 8), Slider("Rings", 0, 40, 20)}},
      {.library = "effect-blow-out",
       .name = "BlowOut",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL.HLP,2700",
       .params = {Slider("Frequency", 0, 255, 128), Slider("Amplitude", 0, 255, 176),
                  Slider("Phase", 0, 255, 0)}},
      {.library = "effect-radial-mirror",
       .name = "Radial Mirror",
       .version = "2.00",
       .opt = "PW",
       .help = "ZDL2.HLP,1200",
       .params = {Slider("Reflections", 1, 80, 3), Slider("Magnify", -30, 30, 0)}},
  };
  for (const EffectSpec& spec : specs) RegisterEffectProperties(spec);
  return true;
}();

uint32_t At(const Case& c, i64 x, i64 y) { return c.Clamped(x, y) & 0xFFFFFF; }

// The row scale e is kept in single precision.
PixelFn PolarTransform(const Case& c) {
  const i64 w = c.width(), h = c.height();
  const float e = float(h / (std::sqrt(double(w * w + h * h)) * 0.5) * 100.0 / c.P(2));
  return [&c, w, h, e](int x, int y) {
    const i64 p = c.P(1) * (Angle(c, x, y) + 512) * w / 1024 % (w << c.P(3));
    const i64 q = Round(Dist(c, x, y) * e) % (h << c.P(4));
    return At(c, p < w ? p : 2 * w - p - 1, q < h ? q : 2 * h - q - 1);
  };
}

PixelFn Circulator(const Case& c) {
  const i64 w = c.width(), h = c.height(), half = HalfDiag(c);
  const i64 g = c.P(5) * w / 255, ri = half * c.P(1) / 255, t = c.P(2) * (half - 1) / 255,
            b = t + 1;
  const i64 y0 = c.P(3) * h / 255, ys = h * c.P(4) / 255;
  return [=, &c](int x, int y) {
    const i64 u = Round(Dist(c, x, y));
    if (u < ri || u >= ri + t + 1) return c.src.at(x, y) & 0xFFFFFF;
    i64 p = g + w + (-(w * (Angle(c, x, y) + 511))) / 1023;
    if (p > w) p -= w;
    return At(c, p, (u - ri) % b * ys / b + y0);
  };
}

// The ring frequency f is kept in single precision.
PixelFn Evanescence(const Case& c) {
  const i64 k = Round(std::sqrt(double(HalfDiag(c))) * (30 - c.P(1)) / 30.0);
  const float f = float((c.P(2) + 1) / std::sqrt(double(c.width())));
  return [&c, k, f](int x, int y) {
    const double r = Dist(c, x, y);
    const i64 q = Round(f * std::sqrt(r));
    const i64 m = q == 0 ? 0 : Round(double(k * Round(r)) * f) / q;
    return OnRay(c, m, Angle(c, x, y) & 1023);
  };
}

// d = sin × H / Am in one quotient.
PixelFn BlowOut(const Case& c) {
  const i64 am = Round(-(c.P(2) * 240) / 255.0 + 0.5 + 256.0) * 256, half = HalfDiag(c);
  return [&c, am, half](int x, int y) {
    const i64 d = Case::SinTable((Angle(c, x, y) * c.P(1) / 4 + c.P(3) * 4) & 1023) * half / am;
    return At(c, x + d, y + d);
  };
}

// Magnify read once, as its label says: positive values sample closer to the centre.
PixelFn RadialMirror(const Case& c) {
  return [&c](int x, int y) {
    const i64 m = Round(Dist(c, x, y) + double(-c.P(2) * c.width() / 100));
    return OnRay(c, m, (Angle(c, x, y) * c.P(1)) & 1023);
  };
}

TEST(PolarRemap, MatchesTranscriptions) {
  const std::pair<const char*, Transcription> effects[] = {
      {"effect-polar-transform", PolarTransform}, {"effect-ring-unwrap", Circulator},
      {"effect-vanishing-rings", Evanescence},    {"effect-blow-out", BlowOut},
      {"effect-radial-mirror", RadialMirror},
  };
  for (const auto& [library, transcription] : effects) {
    SCOPED_TRACE(library);
    ExpectMatchesTranscription(library, transcription);
  }
}

// Polar Transform's Slices × (a + 512) × w passes 32 bits from about 11,700 pixels wide;
// BlowOut's Am / H alone would be 0 once the half diagonal passes 4,096 at Amplitude 255.
TEST(PolarRemap, LargeImagesMatchTheTranscriptions) {
  ExpectTranscribedOn("effect-polar-transform", PolarTransform, 12000, 3, {{1, 180}, {3, 1}});
  ExpectTranscribedOn("effect-blow-out", BlowOut, 8200, 2, {{2, 255}});
}

// Each mirror only ever swaps a read column (row) for its reflection, and does so
// somewhere; without the mirrors no reflection happens.
TEST(PolarTransform, MirrorsReflectAlternateRepeats) {
  const Image src = PositionImage(90, 70);
  const auto run = [&](int horizontal, int vertical) {
    return RunEffect("effect-polar-transform", src,
                     DefaultsWith("effect-polar-transform",
                                  {{1, 3}, {2, 30}, {3, horizontal}, {4, vertical}}),
                     {})
        .dst;
  };
  const Image plain = run(0, 0), mirrored = run(1, 1);
  int columnsReflected = 0, rowsReflected = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    const auto [x0, y0] = PositionOf(plain.pixels[i]);
    const auto [x1, y1] = PositionOf(mirrored.pixels[i]);
    ASSERT_TRUE(x1 == x0 || x1 == src.width - 1 - x0) << i;
    ASSERT_TRUE(y1 == y0 || y1 == src.height - 1 - y0) << i;
    columnsReflected += x1 != x0;
    rowsReflected += y1 != y0;
  }
  EXPECT_GT(columnsReflected, 0);
  EXPECT_GT(rowsReflected, 0);
}

TEST(Circulator, PixelsOffTheRingKeepTheSource) {
  std::mt19937 rng(4);
  const Image src = RandomImage(61, 47, rng, false);
  const Image out =
      RunEffect("effect-ring-unwrap", src, Defaults(LibraryParams("effect-ring-unwrap")), {}).dst;
  // Defaults: H = 39, the ring from 39 × 71 / 255 = 10 up to 10 + 77 × 38 / 255 = 21.
  int changed = 0;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x) {
      const long u = std::lround(std::hypot(x - 30, y - 23));
      if (u < 10 || u > 21) {
        EXPECT_EQ(out.at(x, y), src.at(x, y)) << x << "," << y;
      }
      changed += out.at(x, y) != src.at(x, y);
    }
  }
  EXPECT_GT(changed, 0);
}

// Zoom magnifies as it grows: a pixel on the rim reads from ever closer to the centre,
// from about its own radius at 0 to the centre itself at 30.
TEST(Evanescence, ZoomPullsTheRimInwards) {
  const Image src = PositionImage(201, 151);
  int previous = 1000;
  for (int zoom = 0; zoom <= 30; zoom += 5) {
    const Image out = RunEffect("effect-vanishing-rings", src,
                                DefaultsWith("effect-vanishing-rings", {{1, zoom}, {2, 40}}), {})
                          .dst;
    const auto [sx, sy] = PositionOf(out.at(200, 75));
    EXPECT_EQ(sy, 75);
    const int reach = sx - 100;
    EXPECT_LE(reach, previous) << zoom;
    if (zoom == 0) {
      EXPECT_NEAR(reach, 100, 10);
    }
    if (zoom == 30) {
      EXPECT_EQ(reach, 0);
    }
    previous = reach;
  }
}

// Straight below (above) the centre the angle is 256 (-256); at Frequency 4 the sine is
// +512 (-512). H = 200 on 320 x 240: Amplitude 255 (Am 4096) moves by 25, Amplitude 0
// (Am = nearest(256.5) << 8 = 65536) by 1.
TEST(BlowOut, AmplitudeExtremesSetTheDisplacement) {
  const Image src = PositionImage(320, 240);
  for (const auto& [amplitude, d] : {std::pair{255, 25}, std::pair{0, 1}}) {
    const Image out =
        RunEffect("effect-blow-out", src,
                  DefaultsWith("effect-blow-out", {{1, 4}, {2, amplitude}, {3, 0}}), {})
            .dst;
    EXPECT_EQ(PositionOf(out.at(160, 130)), std::pair(160 + d, 130 + d)) << amplitude;
    EXPECT_EQ(PositionOf(out.at(160, 110)), std::pair(160 - d, 110 - d)) << amplitude;
  }
}

TEST(RadialMirror, OneReflectionWithoutMagnifyIsCloseToTheIdentity) {
  const Image src = PositionImage(120, 90);
  const Image out = RunEffect("effect-radial-mirror", src,
                              DefaultsWith("effect-radial-mirror", {{1, 1}, {2, 0}}), {})
                        .dst;
  EXPECT_EQ(FartherThanOnePosition(out), 0);
}

// Magnify 20 on a 200-wide image samples 40 pixels nearer the centre: the image grows.
TEST(RadialMirror, PositiveMagnifyEnlarges) {
  const Image src = PositionImage(200, 100);
  const Image out = RunEffect("effect-radial-mirror", src,
                              DefaultsWith("effect-radial-mirror", {{1, 1}, {2, 20}}), {})
                        .dst;
  EXPECT_EQ(PositionOf(out.at(160, 50)), std::pair(120, 50));
  const Image shrunk = RunEffect("effect-radial-mirror", src,
                                 DefaultsWith("effect-radial-mirror", {{1, 1}, {2, -20}}), {})
                           .dst;
  EXPECT_EQ(PositionOf(shrunk.at(130, 50)), std::pair(170, 50));
}

}  // namespace
