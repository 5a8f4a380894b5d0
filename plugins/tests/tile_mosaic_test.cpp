// Effects built from cells of the image: the seamless-tile blend and three mosaics.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/effect_families.h"
#include "support/effect_properties.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace {

using namespace zdltest;

// Checks four cell-based effects in two ways: their descriptors are registered for the shared
// property tests during static initialisation, and their pixels are compared with the formulas
// transcribed below. Seamless computes a whole image up front and hands out its pixels, because
// its second pass reads the result of the first. The other three transcriptions work out each
// pixel from the source alone. The targeted tests at the end pin down messages, progress reports
// and edge cases that a comparison of pixels does not show.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "SEAMLESS",
        .name = "Seamless Tile",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL4.HLP,900",
        .params = {Slider("Transition", 1, 100, 20),
                   List("Mode", {"Vertical", "Horizontal", "Both Dir", "Diamond"}, 3)},
        // The default "Both Dir" runs two passes over the rows in one progress range.
        .exempt = kReportsRowProgress,
    }),
    RegisterEffectProperties({
        .library = "MOSAIC",
        .name = "Mosaic",
        .version = "2.3",
        .opt = "PW",
        .help = "ZDL.HLP",
        .params = {Slider("X", 2, 50, 4), Slider("Y", 2, 50, 4), Check("Equal Dimensions", 1),
                   Check("Separator", 0).AtLevel(2), Color("Separator Color", 0x000000).AtLevel(2)},
        // Progress goes once per row of cells.
        .exempt = kReportsRowProgress,
    }),
    RegisterEffectProperties({
        .library = "effect-triangular-mosaic",
        .name = "Triangular Mosaic",
        .version = "2.1",
        .opt = "PW",
        .help = "ZDL4.HLP,2100",
        .params = {Slider("Size", 0, 255, 20), Slider("Mode", 0, 255, 42)},
    }),
    RegisterEffectProperties({
        .library = "effect-plain-mosaic-blur",
        .name = "Plain Mosaic Blur",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,700",
        .params = {Slider("Width", 3, 255, 15), Slider("Height", 3, 255, 23), Check("Edges", 1)},
    }),
};

// A rectangle whose right is less than its left stands for the whole image, the same rule
// Transcribe applies.
Rect Processed(const Case& c) {
  return c.setup.rect.right < c.setup.rect.left ? WholeImage(c.src) : c.setup.rect;
}

// The whole destination of a Seamless Tile run, simulated pass by pass on a copy.
PixelFn Seamless(const Case& c) {
  const int W = c.width(), H = c.height();
  const Rect r = Processed(c);
  // Seamless needs its own test of rectangle and selection: pixels that are not processed must
  // keep their source colour in the buffer, since the in-place pass can read them.
  auto processed = [&](int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom &&
           (!c.setup.masked || c.src.at(x, y) >> 24);
  };
  // Width of the unblended zone at each end of a span h. With Transition 20 and h = 50 it is 80 *
  // 50 / 200 = 20, which leaves a blend of 10 pixels.
  auto margin = [&c](int64_t h) { return (100 - c.P(1)) * h / 200; };
  // A side of one pixel has span 0; the minimum of 1 keeps the divisions by this length defined.
  auto length = [&](int64_t h) { return std::max(h - 2 * margin(h), int64_t{1}); };
  // One channel along coordinate p with span h; at(d) reads the channel d pixels along.
  auto profile = [&](int64_t p, int64_t h, auto at) -> int64_t {
    // Along two spans the colour goes from the pixel h ahead, through the pixel itself in the
    // middle, to the pixel h behind. With h = 50, v = 20 and f = 10, p = 25 mixes at(50) and at(0)
    // half and half. The weights in each ramp add up to f. Reads ahead happen only below h - v and
    // reads behind only from h + v on (or past the last full span), so both stay inside the image.
    const int64_t v = margin(h), f = length(h);
    if (p < v) return at(h);
    if (p >= v && p < h - v) return ((f + v - p) * at(h) + (p - v) * at(0)) / f;
    if (p >= h - v && p < h + v) return at(0);
    if (p >= h + v && p < 2 * h - v) return ((h + f + v - p) * at(0) + (p - h - v) * at(-h)) / f;
    return at(-h);
  };
  // Starting from the source leaves unprocessed pixels and the flag bytes as they were.
  std::vector<uint32_t> out = c.src.pixels;
  auto pixel = [&out, W](int64_t x, int64_t y) -> uint32_t& {
    return out[size_t(y) * W + size_t(x)];
  };
  auto vertical = [&]() {
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) {
        if (!processed(x, y)) continue;
        int64_t v[3];
        for (int n = 0; n < 3; ++n)
          v[n] = profile(y, H / 2, [&](int64_t d) { return Chan(c.src.at(x, int(y + d)), n); });
        pixel(x, y) = (pixel(x, y) & 0xFF000000u) | Rgb(v);
      }
    }
  };
  // In place, the order from left to right matters. The left half reads pixels to its right that
  // this pass has not reached yet, while the right half reads pixels on its left that this pass
  // has already blended.
  auto horizontal = [&](bool inPlace) {
    for (int y = r.top; y <= r.bottom; ++y) {
      for (int x = r.left; x <= r.right; ++x) {
        if (!processed(x, y)) continue;
        int64_t v[3];
        for (int n = 0; n < 3; ++n) {
          v[n] = profile(x, W / 2, [&](int64_t d) {
            return Chan(inPlace ? pixel(x + d, y) : c.src.at(int(x + d), y), n);
          });
        }
        // Written only after all three channels are known, because in place at(0) reads this very
        // pixel.
        pixel(x, y) = (pixel(x, y) & 0xFF000000u) | Rgb(v);
      }
    }
  };
  switch (c.P(2)) {
    case 1:
      vertical();
      break;
    case 2:
      horizontal(false);
      break;
    case 3:
      vertical();
      horizontal(true);
      break;
    // Diamond mode blends each pixel with the one half an image away in both directions. On 100 x
    // 100 with Transition 20, h = 100, v = 40 and f = 20, so k = 50 gives equal halves.
    default: {
      const int64_t hx = W / 2, hy = H / 2, h = hx + hy, v = margin(h), f = length(h);
      for (int y = r.top; y <= r.bottom; ++y) {
        for (int x = r.left; x <= r.right; ++x) {
          if (!processed(x, y)) continue;
          const bool left = x < hx, top = y < hy;
          const uint32_t shifted =
              c.src.at(int(left ? x + hx : x - hx), int(top ? y + hy : y - hy));
          // Steps to the nearest image corner, counted along x plus y. Lines of equal k are
          // diagonals, which gives the diamond its shape.
          const int64_t k = (left ? x : W - x) + (top ? y : H - y);
          int64_t out3[3];
          for (int n = 0; n < 3; ++n) {
            const int64_t own = Chan(c.src.at(x, y), n), s = Chan(shifted, n);
            out3[n] = k < v ? s : k >= h - v ? own : ((f + v - k) * s + (k - v) * own) / f;
          }
          pixel(x, y) = (pixel(x, y) & 0xFF000000u) | Rgb(out3);
        }
      }
    }
  }
  // The buffer is copied into the closure because the local one ends with this call.
  return [out, W](int x, int y) { return out[size_t(y) * W + size_t(x)]; };
}

// The cell of a pixel along one axis: cells start half a cell before each multiple of
// the cell size and are cut at the image edges.
struct Cell {
  // first belongs to the cell, end is one past it.
  int first, end;
};
Cell CellOf(int at, int size, int cell) {
  // With cells of 4, position 1 gives k = 0 and the cut cell 0 to 2, and position 2 gives k = 1
  // and the cell 2 to 6.
  const int k = (at + cell - cell / 2) / cell;
  return {std::max(k * cell + cell / 2 - cell, 0), std::min(k * cell + cell / 2, size)};
}

// Cell sizes after the equal-dimensions rule, from the initial 4 x 4.
std::pair<int, int> MosaicCells(const Case& c) {
  int X = c.P(1), Y = c.P(2);
  // The side still at 4 takes the other's value: 4 x 7 becomes 7 x 7 and 9 x 4 becomes 9 x 9. If
  // neither is 4, Y follows X.
  if (c.P(3) && X != Y) (X == 4 ? X : Y) = (X == 4 ? Y : X);
  return {X, Y};
}

// Averages the whole cell from the source, including pixels that are unselected or outside the
// rectangle. The average is worked out afresh for each pixel, so it does not depend on the order
// of calls.
PixelFn Mosaic(const Case& c) {
  const auto [X, Y] = MosaicCells(c);
  return [&c, X, Y](int x, int y) {
    const Cell cx = CellOf(x, c.width(), X), cy = CellOf(y, c.height(), Y);
    if (c.P(4) && (x == cx.first || y == cy.first)) return uint32_t(c.P(5));
    int64_t sum[3] = {};
    for (int py = cy.first; py < cy.end; ++py) {
      for (int px = cx.first; px < cx.end; ++px) {
        for (int n = 0; n < 3; ++n) sum[n] += Chan(c.src.at(px, py), n);
      }
    }
    const int64_t count = (int64_t)(cx.end - cx.first) * (cy.end - cy.first);
    for (int64_t& s : sum) s /= count;
    return Rgb(sum);
  };
}

// Cells are squares of side d, cut into four triangles by their diagonals. Each triangle takes one
// source colour, found half a cell from the cell's corner. Size 20 on a width of 256 gives d = 21
// and half = 10; the + 1 keeps d from being 0.
PixelFn TriangularMosaic(const Case& c) {
  const int64_t d = c.P(1) * (c.width() - int64_t{1}) / 255 + 1, half = d / 2;
  return [&c, d, half](int x, int y) {
    const int64_t rx = x % d, ry = y % d, kx = x - rx, ky = y - ry;
    // The two comparisons number the triangles: top 0, left 1, right 2, bottom 3. Mode rotates
    // that number, and only its low two bits count. With d = 21, rx = 2, ry = 10 and Mode 42, the
    // sum is 43, which selects case 3.
    switch ((c.P(2) + 2 * (d - rx < ry) + (rx < ry)) & 3) {
      case 0:
        return c.Clamped(kx, ky - half) & 0xFFFFFFu;
      case 1:
        return c.Clamped(kx - half, ky) & 0xFFFFFFu;
      case 2:
        return c.Clamped(kx, ky + half) & 0xFFFFFFu;
      default:
        return c.Clamped(kx + half, ky) & 0xFFFFFFu;
    }
  };
}

PixelFn PlainMosaicBlur(const Case& c) {
  const int64_t cw = std::max(c.width() * (int64_t)c.P(1) / 255, int64_t{1});
  const int64_t ch = std::max(c.P(2) * (int64_t)c.height() / 255, int64_t{1});
  // Edge lines need both sliders above 5, unless the image is at least 150 pixels wide.
  const bool edges = c.P(3) && ((c.P(1) > 5 && c.P(2) > 5) || c.width() > 149);
  return [&c, cw, ch, edges](int x, int y) {
    const int64_t rx = x % cw, ry = y % ch;
    if (edges && (rx == 0 || ry == 0)) return 0u;
    const uint32_t a = c.Clamped(x - rx, y - ry), b = c.Clamped(x - rx + cw, y - ry + ch);
    // The weight of the opposite corner grows with rx * ry. In a 10 x 10 cell at (5, 5) it is 25
    // of 100, so three quarters come from the cell's own corner.
    const int64_t A = cw * ch, B = rx * ry;
    int64_t v[3];
    for (int n = 0; n < 3; ++n) v[n] = (Chan(a, n) * (A - B) + Chan(b, n) * B) / A;
    return Rgb(v);
  };
}

TEST(TileMosaic, MatchesTranscriptions) {
  ExpectEachMatchesTranscription(
      {
          {"SEAMLESS", Seamless},
          {"MOSAIC", Mosaic},
          {"effect-triangular-mosaic", TriangularMosaic},
          {"effect-plain-mosaic-blur", PlainMosaicBlur},
      },
      60);
}

TEST(TileMosaic, SeamlessBothDirectionsReportsOneRangeAndRepeats) {
  std::mt19937 rng(8);
  const Image src = RandomImage(9, 8, rng, false);
  RunSetup setup;
  setup.rect = {1, 2, 7, 5};  // 4 rows
  const RunResult once = RunEffect("SEAMLESS", src, DefaultsWith("SEAMLESS", {}), setup);
  std::vector<uintptr_t> reported;
  for (const Message& m : once.messages) {
    EXPECT_EQ(m.msg, uint32_t(ZDLM_PROGRESS));
    reported.push_back(m.wParam);
  }
  // Two passes over 4 rows make 8 steps, and each report is the step number halved: 1 / 2 = 0, 2 /
  // 2 = 1, up to 8 / 2 = 4.
  EXPECT_EQ(reported, (std::vector<uintptr_t>{0, 1, 1, 2, 2, 3, 3, 4}));
  setup.earlier_runs = 1;
  EXPECT_EQ(RunEffect("SEAMLESS", src, DefaultsWith("SEAMLESS", {}), setup).dst, once.dst)
      << "the second run differs";
}

TEST(TileMosaic, TriangularMosaicOfSizeZeroKeepsTheImage) {
  std::mt19937 rng(9);
  const Image src = RandomImage(13, 6, rng, false);
  // Size 0 makes d = 1 and half = 0, so all four cases read the pixel itself.
  for (int mode : {0, 1, 2, 3}) {
    EXPECT_EQ(RunEffect("effect-triangular-mosaic", src,
                        DefaultsWith("effect-triangular-mosaic", {{1, 0}, {2, mode}}), {})
                  .dst,
              src);
  }
}

TEST(TileMosaic, MosaicEqualDimensionsFollowTheChangedSide) {
  // Each row names the side moved away from 4 and the control and value expected in the message.
  const struct { int x, y, parameter, value; } kCases[] = {{4, 7, 1, 7}, {9, 4, 2, 9}};
  for (const auto& c : kCases) {
    const RunResult out = RunEffect("MOSAIC", UniformImage(3, 3, 0x01000000),
                                    DefaultsWith("MOSAIC", {{1, c.x}, {2, c.y}}), {});
    ASSERT_FALSE(out.messages.empty());
    const Message& m = out.messages.front();
    EXPECT_EQ(m.msg, uint32_t(ZDLM_SETCONTROL));
    EXPECT_TRUE(m.posted);
    EXPECT_EQ(m.wParam, ZDL_WPARAM(c.parameter, ZDLS_VALUE));
    EXPECT_EQ(m.lParam, c.value);
  }
}

// Cells of 4 start at -2, 2, 6: the separators run along each cell's first column and
// row (0, 2, 6), not through the middle of the cells (4).
TEST(TileMosaic, MosaicSeparatorsRunAlongTheCellEdges) {
  const Image out = RunEffect("MOSAIC", UniformImage(8, 8, 0x03123456),
                              DefaultsWith("MOSAIC", {{4, 1}, {5, 0xFF0000}}), {})
                        .dst;
  // Row 3 and column 3 lie inside a cell, so only the index i decides whether a separator is hit.
  for (int i = 0; i < 8; ++i) {
    const bool line = i == 0 || i == 2 || i == 6;
    EXPECT_EQ(out.at(i, 3), line ? 0x03FF0000u : 0x03123456u) << "column " << i;
    EXPECT_EQ(out.at(3, i), line ? 0x03FF0000u : 0x03123456u) << "row " << i;
  }
}

// Progress counts the rows of the rectangle finished with each row of cells; a stop
// after the first leaves the rest untouched.
TEST(TileMosaic, MosaicReportsRowsOfCells) {
  std::mt19937 rng(10);
  const Image src = RandomImage(9, 10, rng, false);
  RunSetup setup;
  setup.rect = {0, 1, 8, 8};  // cell rows 0-1, 2-5, 6-9
  const RunResult full = RunEffect("MOSAIC", src, DefaultsWith("MOSAIC", {}), setup);
  std::vector<uintptr_t> reported;
  for (const Message& m : full.messages) reported.push_back(m.wParam);
  // The rectangle starts at row 1, so the first cell row finishes 1 of its rows, the second 4 more
  // and the last 3 more.
  EXPECT_EQ(reported, (std::vector<uintptr_t>{1, 5, 8}));
  setup.stop_at_row = 1;
  const Image stopped = RunEffect("MOSAIC", src, DefaultsWith("MOSAIC", {}), setup).dst;
  for (int y = 0; y < src.height; ++y) {
    for (int x = 0; x < src.width; ++x)
      ASSERT_EQ(stopped.at(x, y), y == 1 ? full.dst.at(x, y) : src.at(x, y));
  }
}

// Cells of 3000 x 3000 pixels: channel × area exceeds 32 bits.
TEST(TileMosaic, PlainMosaicBlurOfLargeCells) {
  Image src = UniformImage(3000, 3000, 0x01000000);
  // Only the two corners that the blend reads have colour. The far corner would be (3000, 3000)
  // and is clamped to (2999, 2999).
  src.at(0, 0) |= 0xFF10C8;
  src.at(2999, 2999) |= 0x20FF00;
  RunSetup setup;
  setup.rect = {2990, 2990, 2999, 2999};
  const ParamValues values = DefaultsWith("effect-plain-mosaic-blur", {{1, 255}, {2, 255}, {3, 0}});
  const Image out = RunEffect("effect-plain-mosaic-blur", src, values, setup).dst;
  EXPECT_EQ(out, Transcribe(PlainMosaicBlur, src, values, setup));
  // 255 * 9,000,000 is 2,295,000,000, beyond the largest signed 32-bit value.
  const int64_t A = int64_t{3000} * 3000, B = int64_t{2995} * 2995;
  EXPECT_EQ(out.at(2995, 2995), 0x01000000u | uint32_t((255 * (A - B) + 0x20 * B) / A) << 16 |
                                    uint32_t((0x10 * (A - B) + 255 * B) / A) << 8 |
                                    uint32_t(0xC8 * (A - B) / A));
}

}  // namespace
