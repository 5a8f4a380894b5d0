// Canvas effects, which ask the host for a canvas of a new size: Resize Canvas and
// AutoRotate.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "support/effect_properties.h"
#include "support/fake_host.h"

namespace {

using namespace zdltest;

// The calls are initialisers of a namespace-scope array, so registration happens as part of static
// initialisation, not inside a test. The order of .params fixes the parameter numbers that the
// helpers below use, counted from 1.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "effect-resize-canvas",
        .name = "Resize Canvas",
        .version = "2.5",
        .opt = "PU",
        .help = "ZDL4.HLP,5300",
        .params = {Slider("Left", -4000, 4000, 0), Slider("Right", -4000, 4000, 0),
                   Slider("Top", -4000, 4000, 0), Slider("Bottom", -4000, 4000, 0)},
        // It reports the rows of the new canvas in the range of the rectangle before
        // resizing, starting at 0, and nothing when the host refuses the canvas.
        .exempt = kReportsRowProgress,
    }),
    RegisterEffectProperties({
        .library = "effect-auto-rotate",
        .name = "AutoRotate",
        .version = "2.5",
        .opt = "PU",
        .help = "ZDL4.HLP,5200",
        .params = {FloatSpin("Angle", 2, 1.0, -9999.99, 9999.99, 0.0),
                   Slider("Crop Left", -500, 500, 0), Slider("Crop Right", -500, 500, 0),
                   Slider("Crop Top", -500, 500, 0), Slider("Crop Bottom", -500, 500, 0),
                   TextRow(" ")},
        // It shows its findings in the dialog when it starts and reports the whole canvas
        // at once.
        .exempt = kReportsRowProgress,
    }),
};

// Parameter n sits at ints[n], so slot 0 is a filler and the four margins follow in the order of
// the registered sliders.
ParamValues Margins(int left, int right, int top, int bottom) {
  ParamValues values = Defaults(LibraryParams("effect-resize-canvas"));
  values.ints = {0, left, right, top, bottom};
  return values;
}

// The source moved by (left, top) on a background canvas.
Image Resized(const Image& src, int left, int right, int top, int bottom, uint32_t background) {
  // Negative margins crop. Both sums must stay positive for a usable picture: with left -13 and
  // right 4 a 13-pixel row becomes 4 wide.
  Image out = UniformImage(src.width + left + right, src.height + top + bottom, background);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Maps back from the canvas to the source. With left 3, columns 0..2 give sx -3..-1 and keep
      // the background; with left -2, column 0 reads source column 2.
      const int sx = x - left, sy = y - top;
      // Both bounds are needed, as margins can put either side outside the source. The mask drops
      // the flag byte, which the new canvas does not carry over.
      if (sx >= 0 && sx < src.width && sy >= 0 && sy < src.height)
        out.at(x, y) = src.at(sx, sy) & 0xFFFFFF;
    }
  }
  return out;
}

TEST(ResizeCanvas, MovesTheImageOntoTheNewCanvas) {
  std::mt19937 rng(1);
  const Image src = RandomImage(13, 9, rng, true);
  // Growing, cropping, one side at a time, and two extremes: {-13, 4, 0, 0} moves the whole source
  // off a canvas of 4 columns, leaving only background, and a top of -8 leaves just the last
  // source row.
  const struct {
    int left, right, top, bottom;
  } cases[] = {{3, 2, 1, 4},   {-2, -3, -1, -4}, {5, 0, 0, 0},   {0, 5, 0, 0},
               {0, 0, 5, 0},   {0, 0, 0, 5},     {-13, 4, 0, 0}, {0, 0, -8, -0},
               {-4, 6, 2, -3}, {40, 40, 0, 0},   {0, 0, 0, 0}};
  for (const auto& m : cases) {
    RunSetup setup;
    setup.grant_canvas = true;
    setup.back_color = 0x123456;
    setup.masked = true;  // the selection plays no part
    const RunResult out =
        RunEffect("effect-resize-canvas", src, Margins(m.left, m.right, m.top, m.bottom), setup);
    EXPECT_EQ(out.canvas, Resized(src, m.left, m.right, m.top, m.bottom, 0x123456))
        << m.left << " " << m.right << " " << m.top << " " << m.bottom;
    EXPECT_EQ(out.dst, src) << "the old image is not written";
    // Stops the test here when there are no messages, since the next lines index the first one.
    ASSERT_FALSE(out.messages.empty());
    // The request for the canvas must come before any other message, with the new width in wParam
    // and the height in lParam: 18 and 14 for the first case.
    EXPECT_EQ(out.messages[0].msg, uint32_t(ZDLM_NEWCANVAS));
    EXPECT_EQ(out.messages[0].wParam, uintptr_t(13 + m.left + m.right));
    EXPECT_EQ(out.messages[0].lParam, intptr_t(9 + m.top + m.bottom));
  }
}

TEST(ResizeCanvas, ReportsRowsInTheOldRange) {
  std::mt19937 rng(2);
  const Image src = RandomImage(10, 8, rng, false);
  RunSetup setup;
  setup.grant_canvas = true;
  // The rectangle covers rows 2..5, four rows, while the new canvas has 8 + 1 + 1 = 10.
  setup.rect = {1, 2, 8, 6};
  const RunResult out = RunEffect("effect-resize-canvas", src, Margins(0, 0, 1, 1), setup);
  // One canvas request and one report for each of the ten new rows. Ten rows are squeezed into the
  // old four, so the reports run 0, 0, 0, 1, 1, 2, 2, 2, 3, 3.
  ASSERT_EQ(out.messages.size(), 11u);
  for (size_t y = 0; y < 10; ++y) EXPECT_EQ(out.messages[1 + y].wParam, y * 4 / 10) << y;
}

TEST(ResizeCanvas, NothingHappensWithoutSizeOrCanvas) {
  std::mt19937 rng(3);
  const Image src = RandomImage(7, 5, rng, false);
  // The first four cases leave a width or height of zero or less (7 - 4 - 3 = 0, 7 - 8000 = -7993)
  // and must not even ask for a canvas, although one would be granted. The last two ask once and
  // are refused.
  const struct {
    int left, right, top, bottom;
    bool grant;
    size_t messages;
  } cases[] = {{-7, 0, 0, 0, true, 0},        {-4, -3, 0, 0, true, 0},      {0, 0, -5, 0, true, 0},
               {-4000, -4000, 0, 0, true, 0}, {4000, 4000, 0, 0, false, 1}, {1, 1, 1, 1, false, 1}};
  for (const auto& c : cases) {
    RunSetup setup;
    setup.grant_canvas = c.grant;
    const RunResult out =
        RunEffect("effect-resize-canvas", src, Margins(c.left, c.right, c.top, c.bottom), setup);
    EXPECT_EQ(out.dst, src);
    EXPECT_EQ(out.canvas.pixels.size(), 0u);
    EXPECT_EQ(out.messages.size(), c.messages) << "only the refused request";
  }
}

// ---- AutoRotate --------------------------------------------------------------------------

constexpr uint32_t kPhoto = 0x305070, kWhite = 0xFFFFFF;

// A photograph of w × h at `degrees` about (cx, cy) on a white scan.
Image SlantedScan(int width, int height, double cx, double cy, double w, double h, double degrees) {
  Image image = UniformImage(width, height, 0x01000000u | kWhite);
  const double t = degrees * std::numbers::pi / 180.0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The offset from the centre turned back by t into the photograph's own axes, u along its
      // width and v along its height. With y pointing down, positive degrees slant it clockwise:
      // at 90, the pixel 10 below the centre has u = 10 and v = 0.
      const double u = (x - cx) * std::cos(t) + (y - cy) * std::sin(t);
      const double v = -(x - cx) * std::sin(t) + (y - cy) * std::cos(t);
      if (std::fabs(u) <= w / 2 && std::fabs(v) <= h / 2) image.at(x, y) = 0x01000000u | kPhoto;
    }
  }
  return image;
}

// What the effect showed in the dialog when it started.
struct Findings {
  double degrees;
  // Left, right, top, bottom, the order of parameters 2 to 5.
  int32_t crops[4];
  std::string status;
};
Findings Shown(const std::vector<Message>& messages) {
  // Zeroed first, so that a control the effect never set reads as 0 or an empty text.
  Findings f{};
  size_t seen = 0;
  for (const Message& m : messages) {
    if (m.msg != uint32_t(ZDLM_SETCONTROL)) continue;
    EXPECT_FALSE(m.posted);
    // The parameter number is in the low 16 bits of wParam; the value is in real, lParam or text,
    // depending on the kind of control.
    const unsigned parameter = m.wParam & 0xFFFF;
    if (parameter == 1) f.degrees = m.real;
    if (parameter >= 2 && parameter <= 5) f.crops[parameter - 2] = int32_t(m.lParam);
    if (parameter == 6) f.status = m.text;
    ++seen;
  }
  // The angle, four crops and the status row, one message each.
  EXPECT_EQ(seen, 6u);
  return f;
}

ParamValues AtStart() { return Defaults(LibraryParams("effect-auto-rotate")); }

// The angle goes into reals and the crops into ints, both indexed by parameter number, so crops[0]
// lands in ints[2].
ParamValues Rotation(double degrees, const int32_t (&crops)[4]) {
  ParamValues values = AtStart();
  values.reals[1] = degrees;
  for (int i = 0; i < 4; ++i) values.ints[2 + i] = crops[i];
  return values;
}

TEST(AutoRotate, FindsSlantedPhotographsAndStraightensThem) {
  const struct {
    double cx, cy, w, h, degrees;
  } scans[] = {{120, 90, 160, 110, 7},
               {118, 92, 150, 100, -12},
               {121, 88, 170, 120, 3},
               {120, 90, 140, 100, 30}};
  for (const auto& scan : scans) {
    const Image src = SlantedScan(240, 180, scan.cx, scan.cy, scan.w, scan.h, scan.degrees);
    RunSetup setup;
    setup.progress = false;
    // The first run only yields the findings; they are fed back below as the parameters of the run
    // that cuts the photograph out.
    const RunResult first = RunEffect("effect-auto-rotate", src, AtStart(), setup);
    const Findings f = Shown(first.messages);
    EXPECT_EQ(f.status, "Status: Image Borders Found") << scan.degrees;
    EXPECT_NEAR(f.degrees, scan.degrees, 1.0);
    // The crop is about one percent of the side. For a width of 160 that is 1.6, so a whole number
    // within 1.0 of it is 1 or 2.
    EXPECT_NEAR(f.crops[0], 0.01 * scan.w, 1.0);
    EXPECT_NEAR(f.crops[2], 0.01 * scan.h, 1.0);
    EXPECT_EQ(RunEffect("effect-auto-rotate", src, AtStart(), setup).messages.size(),
              first.messages.size());
    EXPECT_DOUBLE_EQ(Shown(RunEffect("effect-auto-rotate", src, AtStart(), setup).messages).degrees,
                     f.degrees)
        << "the same on every run";

    setup.grant_canvas = true;
    const Image canvas =
        RunEffect("effect-auto-rotate", src, Rotation(f.degrees, f.crops), setup).canvas;
    // The left crop is taken off twice, standing for the right one too: a crop of 2 on a width of
    // 160 expects 156, give or take 4.
    EXPECT_NEAR(canvas.width, scan.w - 2 * f.crops[0], 4.0);
    EXPECT_NEAR(canvas.height, scan.h - 2 * f.crops[2], 4.0);
    size_t photo = 0;
    // kPhoto has a zero top byte, so a pixel counts only if the canvas holds the exact colour
    // without flags.
    for (uint32_t p : canvas.pixels) photo += p == kPhoto;
    EXPECT_GT(double(photo), 0.97 * double(canvas.pixels.size()))
        << "the cut-out is the photograph";
  }
}

TEST(AutoRotate, ThreeBorderCornersGiveThreeLinesAndARectangle) {
  // The photograph runs off the right edge and covers the bottom-right corner.
  const Image src = SlantedScan(240, 180, 150, 95, 260, 130, 12);
  RunSetup setup;
  setup.progress = false;
  const Findings f = Shown(RunEffect("effect-auto-rotate", src, AtStart(), setup).messages);
  ASSERT_EQ(f.status, "Status: Image Borders Found");
  EXPECT_NEAR(f.degrees, 12.0, 1.0);
  setup.grant_canvas = true;
  const Image canvas =
      RunEffect("effect-auto-rotate", src, Rotation(f.degrees, f.crops), setup).canvas;
  // The height is known because both long edges are visible. The right edge lies outside the scan,
  // so the width is only bounded, at most by the scan's own 240 columns.
  EXPECT_NEAR(canvas.height, 130 - 2 * f.crops[2], 4.0);
  EXPECT_GT(canvas.width, 150);
  EXPECT_LE(canvas.width, 240);
}

TEST(AutoRotate, WithoutBordersAngleZeroCopiesAndNinetyDegreesRotates) {
  std::mt19937 rng(5);
  // Square with an odd side, so a quarter turn keeps the size and maps pixels onto pixels.
  const Image src = RandomImage(23, 23, rng, false);
  RunSetup setup;
  setup.grant_canvas = true;
  const RunResult copy = RunEffect("effect-auto-rotate", src, AtStart(), setup);
  const Findings f = Shown(copy.messages);
  EXPECT_EQ(f.status, "Status: No Borders Found");
  // Exactly zero, not nearly: the copy checked below needs an angle that causes no resampling.
  EXPECT_EQ(f.degrees, 0.0);
  for (int32_t crop : f.crops) EXPECT_EQ(crop, 0);
  ASSERT_EQ(copy.canvas.pixels.size(), src.pixels.size());
  for (size_t p = 0; p < src.pixels.size(); ++p)
    ASSERT_EQ(copy.canvas.pixels[p], src.pixels[p] & 0xFFFFFF) << p;

  const Image turned =
      RunEffect("effect-auto-rotate", src, Rotation(90, {0, 0, 0, 0}), setup).canvas;
  ASSERT_EQ(turned.width, 23);
  // A quarter turn anticlockwise: the source's right column, read downwards, becomes the top row,
  // so turned (0, 0) is source (22, 0).
  for (int i = 0; i < 23; ++i) {
    for (int j = 0; j < 23; ++j)
      ASSERT_EQ(turned.at(j, i), src.at(22 - i, j) & 0xFFFFFF) << i << ", " << j;
  }
}

TEST(AutoRotate, SmallPicturesHaveNoBorders) {
  for (const auto& [w, h] : {std::pair{1, 1}, {5, 5}, {18, 40}, {40, 18}, {19, 19}}) {
    const Image src = UniformImage(w, h, 0x01FFFFFF);
    RunSetup setup;
    setup.grant_canvas = true;
    const RunResult out = RunEffect("effect-auto-rotate", src, AtStart(), setup);
    // A side below 19 must give no borders; at 19 × 19 the status is left open and only the
    // unchanged image is checked.
    if (w < 19 || h < 19) {
      EXPECT_EQ(Shown(out.messages).status, "Status: No Borders Found");
    }
    EXPECT_EQ(out.dst, src);
  }
}

TEST(AutoRotate, RefusedCanvasCancelsAndLeavesTheImage) {
  const Image src = SlantedScan(120, 90, 60, 45, 80, 50, 6);
  const RunResult out = RunEffect("effect-auto-rotate", src, AtStart(), {.progress = false});
  EXPECT_EQ(out.dst, src);
  // Also keeps size() - 2 below from wrapping round, as it is unsigned.
  ASSERT_GE(out.messages.size(), 2u);
  EXPECT_EQ(out.messages[out.messages.size() - 2].msg, uint32_t(ZDLM_NEWCANVAS));
  EXPECT_EQ(out.messages.back().msg, uint32_t(ZDLM_CANCEL));
  EXPECT_TRUE(out.messages.back().posted);
}

}  // namespace
