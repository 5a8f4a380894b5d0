// Hue, saturation and value: the worked examples, the round trip over the colour cube,
// HsvToRgb against the textbook formula in double precision, the tag packing and the
// readouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "shell/colorreadout.h"
#include "colours/hsv.h"

namespace {

TEST(HsvTest, WorkedExamples) {
  struct Case {
    Rgb rgb;
    Hsv hsv;
  };
  for (const Case& c : {Case{{255, 0, 0}, {0, 255, 255}}, Case{{0, 255, 0}, {120, 255, 255}},
                        Case{{128, 128, 128}, {0, 0, 128}}, Case{{0, 0, 0}, {0, 0, 0}},
                        Case{{0, 0, 255}, {240, 255, 255}}, Case{{255, 0, 255}, {300, 255, 255}},
                        // Hue just below red wraps to the top of the circle.
                        Case{{255, 0, 10}, {358, 255, 255}}, Case{{100, 50, 0}, {30, 255, 100}}}) {
    EXPECT_EQ(RgbToHsv(c.rgb.r, c.rgb.g, c.rgb.b), c.hsv)
        << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b;
  }
  EXPECT_EQ(HsvToRgb(360, 255, 255), (Rgb{255, 0, 0}));
  EXPECT_EQ(HsvToRgb(0, 0, 77), (Rgb{77, 77, 77}));
  EXPECT_EQ(HsvToRgb(120, 255, 255), (Rgb{0, 255, 0}));
  // Out-of-range input stays on the circle and in the cube.
  EXPECT_EQ(HsvToRgb(720 + 240, 255, 255), HsvToRgb(240, 255, 255));
  EXPECT_EQ(HsvToRgb(-120, 255, 255), HsvToRgb(240, 255, 255));
  EXPECT_EQ(HsvToRgb(60, 999, -5), (Rgb{0, 0, 0}));
}

// Whole degrees of hue cost the middle component up to (max - min) / 60; the largest
// component survives exactly and the smallest within 1.
TEST(HsvTest, RoundTripOverTheColourCube) {
  int checked = 0;
  for (int r = 0; r < 256; ++r)
    for (int g = 0; g < 256; ++g)
      for (int b = 0; b < 256; b += (r + g) % 7 + 1) {
        const Hsv hsv = RgbToHsv(r, g, b);
        ASSERT_TRUE(hsv.h >= 0 && hsv.h < 360 && hsv.s >= 0 && hsv.s < 256 && hsv.v >= 0 &&
                    hsv.v < 256);
        const Rgb back = HsvToRgb(hsv.h, hsv.s, hsv.v);
        const int in[3] = {r, g, b}, out[3] = {back.r, back.g, back.b};
        const int max = std::max({r, g, b}), min = std::min({r, g, b});
        bool maxSeen = false, minSeen = false;
        for (int i = 0; i < 3; ++i) {
          const int error = std::abs(in[i] - out[i]);
          if (in[i] == max && !maxSeen) {
            maxSeen = true;
            ASSERT_EQ(error, 0) << r << "," << g << "," << b;
          } else if (in[i] == min && !minSeen) {
            minSeen = true;
            ASSERT_LE(error, 1) << r << "," << g << "," << b;
          } else {
            ASSERT_LE(error, (max - min) / 60 + 1) << r << "," << g << "," << b;
          }
        }
        ++checked;
      }
  EXPECT_GT(checked, 4000000);
}

// The textbook conversion in double precision; ours truncates single-precision values,
// so a value a hair below a whole number may lose one.
TEST(HsvTest, HsvToRgbFollowsTheTextbookFormula) {
  for (int h = 0; h < 360; ++h)
    for (int s = 0; s < 256; s += 3)
      for (int v = 0; v < 256; v += 5) {
        const double c = v * (s / 255.0), x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)),
                     m = v - c;
        const double table[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x},
                                    {0, x, c}, {x, 0, c}, {c, 0, x}};
        const double* ref = table[h / 60];
        const Rgb got = HsvToRgb(h, s, v);
        const int out[3] = {got.r, got.g, got.b};
        for (int i = 0; i < 3; ++i)
          ASSERT_LE(std::fabs(out[i] - (ref[i] + m)), 1.001)
              << h << "," << s << "," << v << " channel " << i;
      }
}

TEST(HsvTest, TagPacksHueSaturationAndValue) {
  EXPECT_EQ(HsvTag({359, 0x12, 0x34}), 0x1671234u);
  EXPECT_EQ(HsvOfTag(0x1671234u), (Hsv{359, 0x12, 0x34}));
  EXPECT_EQ(HsvTag(RgbToHsv(0x00FF00u)), (120u << 16 | 255u << 8 | 255u));
}

TEST(HsvTest, Readouts) {
  EXPECT_EQ(HsvReadout(359, 255, 8, false), "h:359 s:255 v:8");
  EXPECT_EQ(HsvReadout(359, 255, 8, true), "h:167 s:FF v:08");
  EXPECT_EQ(HsvReadout(0, 0, 0, true), "h:000 s:00 v:00");
  EXPECT_EQ(ColorReadout(0x0A0BFC, true), "r:0A g:0B b:FC");
}

}  // namespace
