// Generator effects: Fractal and Gradient Fill against transcriptions of their formulas,
// with the controls they post and their clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;
using i64 = int64_t;

// The transcriptions and tests address these entries by one-based position, so moving an entry
// means renumbering them. List values are one-based too: Mode 2 is Circular.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "FRACTAL",
        .name = "Fractal",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL4.HLP,200",
        .params = {FloatSpin("X", 15, 0, -2.5, 2, -0.7), FloatSpin("Y", 15, 0, -2, 2, 0),
                   FloatSpin("Gap", 15, 0, -0.0, 0.2, 0.03), IntSpin("Iterations", 10, 9999, 64),
                   List("Palette", {"Flames", "Icestorm", "Forest", "Color Cycle"}, 4),
                   List("Type", {"Mandelbrot", "MandelBrot2", "Mandelbrot3", "Derbyshire Nova"},
                        1)},
        // Every parameter update posts the spin increments of X, Y and Gap.
        .exempt = kReportsRowProgress,
    }),
    RegisterEffectProperties({
        .library = "effect-gradient-fill",
        .name = "Gradient Fill",
        .version = "2.30",
        .opt = "PW",
        .help = "ZDL4.HLP,100",
        .params = {List("Mode", {"Linear", "Circular"}, 1), Check("One Point Only", 0),
                   Point("Pos 1", 16384, 16384), Point("Pos 2", 49152, 49152),
                   Check("Extrapolate", 0)},
    }),
};

// ---- Fractal ----------------------------------------------------------------------------

constexpr uint32_t kRows[4][8] = {
    {0x200000, 0xFF0000, 0xF0B000, 0xFFEEFF, 0x202000, 0xFF0020, 0xFFFF00, 0xFFFFFF},
    {0x000020, 0x4040FF, 0x888888, 0xEEEEFF, 0x000020, 0x4040FF, 0x888888, 0xEEEEFF},
    {0x002000, 0x50E040, 0x504000, 0xC0E0C0, 0x004000, 0x40F040, 0x709000, 0xD0F0D0},
    {0x400000, 0xFF0000, 0xFFFF00, 0x20A000, 0x0020E0, 0x7000FF, 0xFF2080, 0xFFFFFF},
};

// A rectangle with right below left stands for the whole image. Fractal needs the resolved corner
// because its coordinates start there.
Rect Processed(const Case& c) {
  return c.setup.rect.right < c.setup.rect.left ? WholeImage(c.src) : c.setup.rect;
}

// Maps a pixel to a point c of the complex plane, iterates the chosen formula and turns the count
// into a palette blend. The image width spans gap × 100 units whatever its size: at gap 0.03 and
// width 64, f is 3 / 64 = 0.046875.
PixelFn Fractal(const Case& c) {
  const double gap = c.F(3) < 3e-15 ? 3e-15 : c.F(3);
  const double f = gap * 100.0 / c.width();
  const Rect r = Processed(c);
  const double cr0 = c.F(1) + (r.left - c.width() / 2) * f,
               ci0 = c.F(2) + (c.height() / 2 - r.top) * f;
  const i64 limit = c.P(4), type = c.P(6);
  const uint32_t* row = kRows[c.P(5) - 1];
  return [=](int x, int y) -> uint32_t {
    double cr = cr0, ci = ci0;
    // Adding f step by step repeats the rounding of a running sum. A product could differ in the
    // last bits, which near the edge of the set can change the count.
    for (int i = r.left; i < x; ++i) cr += f;
    for (int j = r.top; j < y; ++j) ci -= f;
    i64 n = 0, s = 0;
    if (type == 4) {
      // A Newton step for z³ = 1 with c added, z → (2z + 1/z²) / 3 + c, starting at the root 1.
      // The first step moves by c, so c = 0 stops with n = 0.
      double zr = 1, zi = 0;
      while (n < limit) {
        const double m = zr * zr + zi * zi;
        const double nr = (2 * zr + (zr * zr - zi * zi) / (m * m)) / 3 + cr;
        const double ni = (2.0 / 3) * zi - (2.0 / 3) * zi * zr / (m * m) + ci;
        const double d = (nr - zr) * (nr - zr) + (ni - zi) * (ni - zi);
        // Comparisons with NaN are false, so without isnan the 0 / 0 at z = 0 would run on to the
        // limit and come out black.
        if (d >= 1e20 || d <= 1e-20 || std::isnan(d)) break;
        zr = nr, zi = ni, ++n;
      }
    } else {
      // z starts at c and is tested before each step, so a point farther than 2 from the origin
      // ends with n = 0.
      double zr = cr, zi = ci;
      while (n < limit) {
        const double mag2 = zr * zr + zi * zi;
        if (mag2 > 4) {
          const double over = std::sqrt(mag2) - 2;
          // s measures how far |z| overshoots 2, to smooth the change between neighbouring counts.
          // For type 1, |z| = 3.5 gives 1.5 × 1024 / 3 = 512.
          s = Round(type == 1   ? over * 1024 / 3
                    : type == 2 ? over * 68.26666259765625
                                : over * 4.01568603515625);
          break;
        }
        double nr, ni;
        if (type == 1) {
          nr = zr * zr - zi * zi, ni = 2 * zr * zi;
        } else if (type == 2) {
          nr = zr * zr * zr - 3 * zr * (zi * zi), ni = zi * (3 * (zr * zr) - zi * zi);
        } else {
          // Squaring twice gives z⁴. The results stay out of zr and zi until both are ready, since
          // each formula reads both old parts.
          const double ar = zr * zr - zi * zi, ai = 2 * zr * zi;
          nr = ar * ar - ai * ai, ni = 2 * ar * ai;
        }
        zr = nr + cr, zi = ni + ci, ++n;
      }
    }
    // A break leaves n below limit, so reaching it means that no stopping test fired.
    if (n >= limit) return 0;
    // Each palette colour covers 32 counts. p is the position between colours u and u + 1: n = 37
    // with s = 200 gives u = 1 and p = 5 × 1024 + 1023 - 200 = 5943. The cap on s keeps p inside
    // its own count's 1024 values and never below 0.
    const i64 u = (n >> 5) & 7, p = (n & 31) * 1024 + 1023 - std::min<i64>(s, 1023);
    i64 out[3];
    for (int ch = 0; ch < 3; ++ch)
      out[ch] = ((32768 - p) * Chan(row[u], ch) + p * Chan(row[(u + 1) & 7], ch)) >> 15;
    return Rgb(out);
  };
}

TEST(Fractal, MatchesTranscription) { ExpectMatchesTranscription("FRACTAL", Fractal); }

TEST(Fractal, DefaultsShowTheMandelbrotSetInBlack) {
  std::mt19937 rng(1);
  const Image src = RandomImage(64, 48, rng, false);
  const Image out = RunEffect("FRACTAL", src, Defaults(LibraryParams("FRACTAL")), {}).dst;
  // These pixels are c = -0.7, -0.79375 and -0.5125 + 0.1875i.
  for (const auto& [x, y] : {std::pair{32, 24}, {30, 24}, {36, 20}}) {
    EXPECT_EQ(out.at(x, y), src.at(x, y) & 0xFF000000u) << x << ", " << y;  // inside the set
  }
  // The corner is c = -2.2 + 1.125i, already beyond radius 2.
  EXPECT_NE(out.at(0, 0) & 0xFFFFFF, 0u) << "far outside the set";
}

// Posted messages in order: code, parameter, sub-command and the double they point at.
struct Posted {
  uint32_t msg;
  unsigned parameter, sub;
  double real;
};
void ExpectPosted(const std::vector<Message>& messages, const std::vector<Posted>& expected) {
  ASSERT_EQ(messages.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(messages[i].msg, expected[i].msg) << i;
    EXPECT_TRUE(messages[i].posted) << i;
    // The zeros listed for other codes are placeholders and are not compared.
    if (expected[i].msg != uint32_t(ZDLM_SETCONTROL)) continue;
    EXPECT_EQ(messages[i].wParam, ZDL_WPARAM(expected[i].parameter, expected[i].sub)) << i;
    EXPECT_DOUBLE_EQ(messages[i].real, expected[i].real) << i;
  }
}

TEST(Fractal, KeepsGapAwayFromZeroAndPostsTheIncrements) {
  std::mt19937 rng(2);
  const Image src = RandomImage(6, 5, rng, false);
  ParamValues values = Defaults(LibraryParams("FRACTAL"));
  RunSetup setup;
  setup.progress = false;
  const uint32_t set = ZDLM_SETCONTROL;
  ExpectPosted(
      RunEffect("FRACTAL", src, values, setup).messages,
      {{set, 1, ZDLS_STEP, 0.03}, {set, 2, ZDLS_STEP, 0.03}, {set, 3, ZDLS_STEP, 0.03 * 0.0625}});
  // A gap of 0 is first corrected by a posted value, and the steps follow from the corrected gap.
  // A sixteenth of 3e-15 would be 1.875e-16, but Gap's own step is expected to stop at 1e-15.
  values.reals[3] = 0.0;
  ExpectPosted(RunEffect("FRACTAL", src, values, setup).messages, {{set, 3, ZDLS_VALUE, 3e-15},
                                                                   {set, 1, ZDLS_STEP, 3e-15},
                                                                   {set, 2, ZDLS_STEP, 3e-15},
                                                                   {set, 3, ZDLS_STEP, 1e-15}});
  // A view too small to draw is drawn at the smallest gap.
  values.reals[3] = 1e-300;
  ParamValues smallest = values;
  smallest.reals[3] = 3e-15;
  EXPECT_EQ(RunEffect("FRACTAL", src, values, setup).dst,
            RunEffect("FRACTAL", src, smallest, setup).dst);
}

TEST(Fractal, ThumbnailClicksRecentreTheView) {
  std::mt19937 rng(3);
  ParamValues values = Defaults(LibraryParams("FRACTAL"));
  RunSetup setup;
  setup.progress = false;
  // The centre click keeps the view, the top right corner moves it, and the click off the
  // thumbnail must post nothing.
  setup.clicks = {
      {.x = 32767, .y = 32767, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 1},
      {.x = 65535, .y = 0, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 1},
      {.x = 0, .y = 0, .width = 120, .height = 90, .right_button = 0, .on_thumbnail = 0}};
  RunResult out = RunEffect("FRACTAL", RandomImage(6, 5, rng, false), values, setup);
  // A gap below 3e-15 would post a fourth message here, the corrected value.
  out.messages.erase(out.messages.begin(), out.messages.begin() + 3);  // the increments
  const uint32_t set = ZDLM_SETCONTROL, off = ZDLM_LIVEOFF, on = ZDLM_LIVEON;
  // Plane units per thumbnail pixel, here 0.025. Offsets count from 32767, so x = 65535 lies about
  // 60 pixels to the right and moves X from -0.7 to about 0.8.
  const double scale = 0.03 * 100.0 / 120;
  ExpectPosted(out.messages, {{off, 0, 0, 0},
                              {set, 1, ZDLS_VALUE, -0.7},
                              {on, 0, 0, 0},
                              {set, 2, ZDLS_VALUE, 0.0},
                              {off, 0, 0, 0},
                              {set, 1, ZDLS_VALUE, -0.7 + 120 * 32768 / 65535.0 * scale},
                              {on, 0, 0, 0},
                              {set, 2, ZDLS_VALUE, 32767 * 90 / 65535.0 * scale}});
}

// ---- Gradient Fill -----------------------------------------------------------------------

struct Spot {
  i64 x, y;
};
// Scales 16-bit fractions so that 65535 lands on the last column or row. The unsigned value keeps
// a y of 0x8000 or more from turning negative: at height 3, 0x8000 gives row 1.
Spot Position(const Case& c, int n) {
  const uint32_t v = uint32_t(c.P(n));
  return {i64(v & 0xFFFF) * (c.width() - 1) / 65535, (c.height() - 1) * i64(v >> 16) / 65535};
}

// Weights the two host colours by distance, radially or along the line through the points. With
// one point the image diagonal D sets the range: on 40 × 30 pixels D is 50, so 10 pixels out the
// weights are 40 and 10.
PixelFn GradientFill(const Case& c) {
  const Spot p1 = Position(c, 3), p2 = Position(c, 4);
  const i64 D = Round(std::sqrt(double(c.width()) * c.width() + double(c.height()) * c.height()));
  const uint32_t C1 = c.setup.fore_color & 0xFFFFFF, C2 = c.setup.back_color & 0xFFFFFF;
  const i64 dx = p2.x - p1.x, dy = p2.y - p1.y;
  const float len = float(std::sqrt(double(dx * dx + dy * dy)));
  // Coinciding points have no direction; dividing by 1 makes the projections 0 instead of NaN, and
  // blend then gives C1.
  const double along = len == 0 ? 1.0 : len;
  // The colour (w1 × C1 + w2 × C2) / (w1 + w2); the first colour where the weights vanish.
  auto blend = [C1, C2](i64 w1, i64 w2) -> uint32_t {
    if (w1 + w2 == 0) return C1;
    i64 out[3];
    for (int ch = 0; ch < 3; ++ch) out[ch] = (w1 * Chan(C1, ch) + w2 * Chan(C2, ch)) / (w1 + w2);
    return Rgb(out);
  };
  const bool circular = c.P(1) == 2, one = c.P(2) != 0, extrapolate = c.P(5) != 0;
  return [=](int x, int y) -> uint32_t {
    if (circular) {
      const i64 k = Round(std::hypot(double(x - p1.x), double(y - p1.y)));
      if (one) return blend(D - k, k);
      // Each colour is weighted by the distance to the other point, so C1 is pure at p1 and C2 at
      // p2.
      return blend(Round(std::hypot(double(x - p2.x), double(y - p2.y))), k);
    }
    const i64 a = Round(double((x - p1.x) * dx + (y - p1.y) * dy) / along);
    if (one) return blend(D - std::abs(a), std::abs(a));
    const i64 b = Round(double((p2.x - x) * dx + (p2.y - y) * dy) / along);
    // Without extrapolation the colours stay flat beyond the points. With it, points 20 apart and
    // a = 40, b = -20 give one part C1 to two parts C2.
    if (!extrapolate && a < 0) return C1;
    if (!extrapolate && b < 0) return C2;
    return blend(std::abs(b), std::abs(a));
  };
}

// The crosses a thumbnail run draws over the gradient.
void InvertCrosses(Image& image, const Case& c) {
  for (int n : {3, 4}) {
    const Spot p = Position(c, n);
    for (i64 i = -3; i <= 3; ++i) {
      // At i = 0 both y values are equal, so the centre is inverted twice and keeps its colour.
      // Two crosses on one spot cancel entirely in the same way.
      for (i64 y : {p.y + i, p.y - i}) {
        if (p.x + i >= 0 && p.x + i < image.width && y >= 0 && y < image.height)
          image.at(int(p.x + i), int(y)) ^= 0xFFFFFF;
      }
    }
  }
}

TEST(GradientFill, MatchesTranscriptionWithCrossesOnThumbnails) {
  const std::vector<ParamSpec> specs = LibraryParams("effect-gradient-fill");
  std::mt19937 rng(4);
  static constexpr int kSizes[][2] = {{1, 1},   {1, 9},   {9, 1},  {2, 2},   {3, 5},
                                      {17, 11}, {24, 24}, {40, 7}, {120, 90}};
  // With nine sizes, i % 3 always masks {1, 9}, {3, 5} and {40, 7} and no others; adding a size
  // changes that pairing.
  for (int i = 0; i < 45; ++i) {
    const auto& size = kSizes[i % std::size(kSizes)];
    const Image src = RandomImage(size[0], size[1], rng, i % 3 == 1);
    RunSetup setup;
    setup.masked = i % 3 == 1;
    setup.progress = i % 2 == 0;
    setup.rect = i % 4 == 3 ? RandomRect(src, rng) : WholeImage(src);
    setup.fore_color = rng() & 0xFFFFFF;
    setup.back_color = rng() & 0xFFFFFF;
    ParamValues values = i < 2 ? Defaults(specs) : RandomValues(specs, rng);
    if (i % 5 == 4) values.ints[4] = values.ints[3];  // both points on one spot
    Image expected = Transcribe(GradientFill, src, values, setup);
    // Crosses go on after the transcription because they ignore the rectangle and the mask.
    if (!setup.progress) InvertCrosses(expected, Case{src, values, setup});
    ASSERT_EQ(RunEffect("effect-gradient-fill", src, values, setup).dst, expected) << "case " << i;
  }
}

TEST(GradientFill, LinearBetweenTwoPointsOnARow) {
  const Image src = UniformImage(41, 3, 0x04000000);
  ParamValues values = Defaults(LibraryParams("effect-gradient-fill"));
  values.ints[3] = int32_t(0x8000u << 16 | 16384);  // column 10
  values.ints[4] = int32_t(0x8000u << 16 | 49152);  // column 30
  RunSetup setup;
  setup.fore_color = 0xFF8000;
  setup.back_color = 0x0040FF;
  const Image out = RunEffect("effect-gradient-fill", src, values, setup).dst;
  for (int x = 0; x < 41; ++x) {
    // The clamp stands for Extrapolate being off. Column 15 has a = 5 and b = 15, giving red 191,
    // green 112 and blue 63.
    const i64 a = std::clamp(x - 10, 0, 20), b = 20 - a;
    const uint32_t want = 0x04000000u | Rgb((b * 255 + a * 0) / 20, (b * 0x80 + a * 0x40) / 20,
                                            (b * 0 + a * 255) / 20);
    EXPECT_EQ(out.at(x, 1), want) << "column " << x;
  }
}

TEST(GradientFill, ClicksPlaceThePoints) {
  std::mt19937 rng(5);
  RunSetup setup;
  setup.progress = false;
  // The left button sets Pos 1 and the right one Pos 2. Unlike in Fractal, a click off the
  // thumbnail counts too.
  setup.clicks = {
      {.x = 0x1234, .y = 0xFEDC, .width = 9, .height = 7, .right_button = 0, .on_thumbnail = 0},
      {.x = 0xFFFF, .y = 7, .width = 9, .height = 7, .right_button = 1, .on_thumbnail = 1}};
  const RunResult out = RunEffect("effect-gradient-fill", RandomImage(9, 7, rng, false),
                                  Defaults(LibraryParams("effect-gradient-fill")), setup);
  ASSERT_EQ(out.messages.size(), 2u);
  EXPECT_EQ(out.messages[0].wParam, ZDL_WPARAM(3, ZDLS_VALUE));
  EXPECT_EQ(uint32_t(out.messages[0].lParam), 0x1234FEDCu);
  EXPECT_EQ(out.messages[1].wParam, ZDL_WPARAM(4, ZDLS_VALUE));
  EXPECT_EQ(uint32_t(out.messages[1].lParam), 0xFFFF0007u);
  for (const Message& m : out.messages) EXPECT_TRUE(m.posted && m.msg == uint32_t(ZDLM_SETCONTROL));
}

}  // namespace
