// Selection outlines: exact chain codes of small selections, run splitting, rescaling,
// a property test over random masks at every zoom, the dotted line, deselecting, bounds
// and the activity timer around a trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/selection.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"

using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// Chain code bytes written out by hand.
struct Bytes {
  // The bytes so far; each helper appends to them and returns the builder, so that a whole code
  // can be written as one chained expression.
  ChainCode code;
  // Appends the low byte first. The value is made unsigned before the shift, so -1 becomes four
  // bytes of 0xFF.
  Bytes& le32(int32_t v) {
    for (int i = 0; i < 4; ++i)
      code.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  // The start of a contour, eight bytes: x, then y.
  Bytes& at(int32_t x, int32_t y) { return le32(x).le32(y); }
  // Takes ints so that values such as 0xA0 need no cast in the list; the low byte of each is kept.
  Bytes& u8(std::initializer_list<int> values) {
    for (int v : values) code.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& repeat(int times, std::initializer_list<int> values) {
    for (int i = 0; i < times; ++i) u8(values);
    return *this;
  }
  // Closes the code with the word -1, which stands where the next contour's x would be. It changes
  // the builder, so a second call would append a second terminator.
  ChainCode end() { return le32(-1).code; }
};

// A document whose rows lie `pad` words apart beyond its width, so that the tracer must
// honour the stride.
struct Doc {
  // Holds the pixels when there is padding. Declared before `doc`, it is destroyed after it, so
  // the document does not outlive the memory it was given.
  std::vector<uint32_t> memory;
  UDBuffer doc;
  UnitHub units;  // no host: no timer, cursor or repaint, zoom 1:1
  Doc(int w, int h, int pad = 0) : memory(static_cast<size_t>(w + pad) * h) {
    if (pad == 0)
      doc.Alloc(Pair<int>(w, h));
    else
      doc.Alloc(Pair<int>(w, h), memory.data(), w + pad);
    // One known colour without the selected bit, so that a test can tell whether deselecting gives
    // back exactly this word.
    doc.Box(doc.Bounds(), 0x123456);
  }
  // Sets the flag and keeps the colour bits.
  void Select(int x, int y) { doc.At(x, y) |= kSelectedFlag; }
  // Both ends are included: Rect(5, 5, 5, 5) is one pixel.
  void Select(Rect r) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) Select(x, y);
  }
  // The bounds come first because the trace is confined to the rectangle stored in the document.
  // Without an outline the result has no bytes at all, which differs from a code holding just the
  // terminator.
  ChainCode Trace() {
    ComputeSelectionBounds(doc);
    TraceSelectionOutline(units, doc, false);
    return doc.outline ? *doc.outline : ChainCode{};
  }
};

// Decoding, written independently of the reader under test.
struct Run {
  // 0 is up, 2 right, 4 down and 6 left, with y growing downwards.
  int direction;
  int64_t length;
};
// The start is a corner of the pixel grid, not a pixel: the outline of pixel (5, 5) runs through
// (5, 5), (6, 5), (6, 6), (5, 6) and back.
struct Contour {
  int32_t x, y;
  std::vector<Run> runs;
};

// The top byte is shifted as an unsigned value, since shifting it as an int could overflow into
// the sign. The caller makes sure that four bytes are there.
int32_t Le32(const ChainCode& c, size_t at) {
  return static_cast<int32_t>(c[at] | c[at + 1] << 8 | c[at + 2] << 16 |
                              static_cast<uint32_t>(c[at + 3]) << 24);
}

// Reads contours until the word -1: eight bytes of start, then runs up to the byte 0x10. Anything
// malformed throws, so a bad code fails the test instead of being read past its end.
std::vector<Contour> Decode(const ChainCode& c) {
  std::vector<Contour> contours;
  size_t at = 0;
  for (;;) {
    // Four bytes are enough for the terminator, so the eight of a start are asked for only once
    // the word proves not to be -1.
    if (at + 4 > c.size()) throw std::runtime_error("no terminator");
    if (Le32(c, at) == -1) break;
    if (at + 8 > c.size()) throw std::runtime_error("short start");
    Contour contour{Le32(c, at), Le32(c, at + 4), {}};
    at += 8;
    for (;;) {
      if (at >= c.size()) throw std::runtime_error("unended contour");
      const uint8_t b = c[at++];
      // Read as a run, 0x10 would have the odd direction 1, which no run uses, so the end mark
      // cannot be confused with one.
      if (b == 0x10) break;
      const int direction = b >> 4 & 7;
      if (direction % 2 != 0) throw std::runtime_error("bad direction");
      int64_t length = (b & 0x0F) + 1;
      // With the top bit clear the low four bits hold length - 1, for 1 to 16. With it set they
      // are the high part of a twelve-bit number whose low byte follows, and 16 is added: 0xA0
      // 0x04 is 20 to the right, and 0xAF 0xFF gives the longest run, 4095 + 16 = 4111.
      if (b & 0x80) {
        if (at >= c.size()) throw std::runtime_error("short run");
        length = ((b & 0x0F) << 8 | c[at++]) + 16;
      }
      contour.runs.push_back({direction, length});
    }
    contours.push_back(contour);
  }
  // `at` still points to the terminator here, so exactly its four bytes may remain.
  if (at + 4 != c.size()) throw std::runtime_error("bytes after the terminator");
  return contours;
}

// The step of one unit in a direction. The default stands for 6, since Decode has refused odd
// directions.
Pair<int64_t> Unit(int direction) {
  switch (direction) {
    case 0:
      return {0, -1};
    case 2:
      return {1, 0};
    case 4:
      return {0, 1};
    default:
      return {-1, 0};
  }
}

// Every contour returns to its start, and runs in one direction follow each other only
// where a run longer than 4111 was split.
void ExpectWellFormed(const std::vector<Contour>& contours, const std::string& where) {
  for (const Contour& contour : contours) {
    Pair<int64_t> p(contour.x, contour.y);
    for (size_t i = 0; i < contour.runs.size(); ++i) {
      const Run& run = contour.runs[i];
      // The earlier of two runs in one direction must be full; otherwise the two should have been
      // written as one.
      if (i > 0 && contour.runs[i - 1].direction == run.direction) {
        EXPECT_EQ(contour.runs[i - 1].length, 4111) << where;
      }
      p.x += Unit(run.direction).x * run.length;
      p.y += Unit(run.direction).y * run.length;
    }
    EXPECT_EQ(p, Pair<int64_t>(contour.x, contour.y))
        << where << ": contour at " << contour.x << "," << contour.y;
  }
}

// The pixels of a w x h raster enclosed by the contours under the even-odd rule.
std::vector<uint8_t> EvenOdd(const std::vector<Contour>& contours, int w, int h) {
  // One column more than the raster, because vertical edges lie at x = 0 to w. Each entry tells
  // whether an odd number of edges pass that place in that row.
  std::vector<uint8_t> crossing(static_cast<size_t>(w + 1) * h, 0),
      inside(static_cast<size_t>(w) * h, 0);
  for (const Contour& contour : contours) {
    int64_t x = contour.x, y = contour.y;
    for (const Run& run : contour.runs)
      for (int64_t i = 0; i < run.length; ++i) {
        // A step down from y borders row y, but a step up from y borders row y - 1. Horizontal
        // steps cross no row and are not counted.
        if (run.direction == 4) crossing[y * (w + 1) + x] ^= 1;
        if (run.direction == 0) crossing[(y - 1) * (w + 1) + x] ^= 1;
        x += Unit(run.direction).x;
        y += Unit(run.direction).y;
      }
  }
  for (int y = 0; y < h; ++y) {
    uint8_t parity = 0;
    // From the right, a pixel is inside when an odd number of edges lie beyond it. For a single
    // pixel at x = 5 the edges are at 5 and 6: the one at 6 turns the parity on for pixel 5, the
    // one at 5 turns it off again for pixel 4.
    for (int x = w - 1; x >= 0; --x) {
      parity ^= crossing[y * (w + 1) + x + 1];
      inside[y * w + x] = parity;
    }
  }
  return inside;
}

struct Ratio {
  int32_t numerator, denominator;
};
// The zoom control's positions -8..32 as exact ratios.
Ratio PositionRatio(int position) {
  // Indexed by the negated position: 0 is 3:4 and -8 is 1:10. 1:1 is position 1, not 0.
  static const Ratio kReductions[9] = {{3, 4}, {2, 3}, {1, 2}, {1, 3}, {1, 4},
                                       {1, 5}, {1, 6}, {1, 8}, {1, 10}};
  return position >= 1 ? Ratio{position, 1} : kReductions[-position];
}

TEST(SelectionOutline, SmallSelectionsGiveTheirExactChainCodes) {
  // Outer edges run clockwise from their top left corner. Pixels that touch only at a corner give
  // two contours, and a hole gives one of its own. The L shape reads: right 1, down 2, right 1,
  // down 1, left 2, up 3, end.
  const struct {
    const char* name;
    std::vector<Rect> selected;
    ChainCode expected;
  } cases[] = {
      {"one pixel", {Rect(5, 5, 5, 5)}, Bytes().at(5, 5).u8({0x20, 0x40, 0x60, 0x00, 0x10}).end()},
      {"two by one", {Rect(5, 5, 6, 5)}, Bytes().at(5, 5).u8({0x21, 0x40, 0x61, 0x00, 0x10}).end()},
      {"long form",
       {Rect(2, 3, 21, 3)},
       Bytes().at(2, 3).u8({0xA0, 0x04, 0x40, 0xE0, 0x04, 0x00, 0x10}).end()},
      {"corner pair",
       {Rect(1, 1, 1, 1), Rect(2, 2, 2, 2)},
       Bytes()
           .at(1, 1)
           .u8({0x20, 0x40, 0x60, 0x00, 0x10})
           .at(2, 2)
           .u8({0x20, 0x40, 0x60, 0x00, 0x10})
           .end()},
      {"ring with a hole",
       {Rect(1, 1, 3, 1), Rect(1, 2, 1, 2), Rect(3, 2, 3, 2), Rect(1, 3, 3, 3)},
       Bytes()
           .at(1, 1)
           .u8({0x22, 0x42, 0x62, 0x02, 0x10})
           .at(2, 2)
           .u8({0x20, 0x40, 0x60, 0x00, 0x10})
           .end()},
      {"L shape",
       {Rect(0, 0, 0, 1), Rect(0, 2, 1, 2)},
       Bytes().at(0, 0).u8({0x20, 0x41, 0x20, 0x40, 0x61, 0x02, 0x10}).end()},
  };
  for (const auto& c : cases)
    for (const int pad : {0, 3}) {
      // With pad 3 the rows are 27 words apart for a width of 24, and the code must come out the
      // same.
      Doc d(24, 8, pad);
      for (const Rect& r : c.selected) d.Select(r);
      EXPECT_EQ(d.Trace(), c.expected) << c.name << " pad " << pad;
    }
}

TEST(SelectionOutline, LongRunsSplitAt4111) {
  // Lengths on both sides of each change of form. 16 is the last that fits in one byte and 4111
  // the last that fits in one run; 4128 leaves 17 after a full run, so its rest needs the long
  // form too.
  const struct {
    int length;
    std::vector<int> right, left;  // the bytes of the top and bottom edges
  } cases[] = {{16, {0x2F}, {0x6F}},
               {17, {0xA0, 0x01}, {0xE0, 0x01}},
               {4111, {0xAF, 0xFF}, {0xEF, 0xFF}},
               {4112, {0xAF, 0xFF, 0x20}, {0xEF, 0xFF, 0x60}},
               {4127, {0xAF, 0xFF, 0x2F}, {0xEF, 0xFF, 0x6F}},
               {4128, {0xAF, 0xFF, 0xA0, 0x01}, {0xEF, 0xFF, 0xE0, 0x01}},
               {8222, {0xAF, 0xFF, 0xAF, 0xFF}, {0xEF, 0xFF, 0xEF, 0xFF}},
               {8223, {0xAF, 0xFF, 0xAF, 0xFF, 0x20}, {0xEF, 0xFF, 0xEF, 0xFF, 0x60}}};
  for (const auto& c : cases) {
    // A single row, so both vertical edges are one step: 0x40 down on the right, 0x00 up on the
    // left.
    Doc d(c.length, 1);
    d.Select(d.doc.Bounds());
    Bytes expected;
    expected.at(0, 0);
    for (int b : c.right) expected.u8({b});
    expected.u8({0x40});
    for (int b : c.left) expected.u8({b});
    expected.u8({0x00, 0x10});
    EXPECT_EQ(d.Trace(), expected.end()) << c.length;
  }
}

TEST(SelectionOutline, RescalingCarriesRemaindersAndSplitsLongRuns) {
  // Halving: the halves carried on the way out cancel on the way back.
  Doc square(16, 16);
  // Three pixels a side. At 1:2 the way right is 1 with a half left over; on the way back -3 + 1 =
  // -2 halves make exactly -1, so the contour closes. Halving each corner by itself would put the
  // right side at 8 / 2 = 4, two steps from the start at 2.
  square.Select(Rect(5, 7, 7, 9));
  ASSERT_EQ(square.Trace(), Bytes().at(5, 7).u8({0x22, 0x42, 0x62, 0x02, 0x10}).end());
  EXPECT_EQ(RescaleChainCode(*square.doc.outline, 1, 2),
            Bytes().at(2, 3).u8({0x20, 0x40, 0x60, 0x00, 0x10}).end());

  // An edge of 1157 pixels at 32 is 37024 steps: nine runs of 4111 and 25.
  Doc line(1157, 1);
  line.Select(line.doc.Bounds());
  const ChainCode zoomed = RescaleChainCode(line.Trace(), 32, 1);
  // The vertical edges are 32 steps, 0xC0 0x10 down and 0x80 0x10 up, where 0x10 is the low byte
  // of a length (16 + 16). Only the last 0x10 ends the contour.
  const ChainCode expected = Bytes()
                                 .at(0, 0)
                                 .repeat(9, {0xAF, 0xFF})
                                 .u8({0xA0, 0x09, 0xC0, 0x10})
                                 .repeat(9, {0xEF, 0xFF})
                                 .u8({0xE0, 0x09, 0x80, 0x10, 0x10})
                                 .end();
  EXPECT_EQ(zoomed, expected);
}

TEST(SelectionOutline, ZoomFollowsTheHostsRatio) {
  Doc d(40, 40);
  d.Select(Rect(3, 5, 20, 30));
  d.Trace();
  UnitHub host;
  // The ratio travels in one word, numerator in the low 16 bits and denominator in the high 16:
  // here 3:4.
  host.Provide<op::ZoomRatio>([] { return uint32_t{3} | uint32_t{4} << 16; });
  ZoomSelectionOutline(host, d.doc);
  ASSERT_NE(d.doc.zoomOutline, nullptr);
  EXPECT_EQ(*d.doc.zoomOutline, RescaleChainCode(*d.doc.outline, 3, 4));
  // The zoomed outline is made anew from the unzoomed one, so the earlier 3:4 leaves no rounding
  // behind.
  ZoomSelectionOutline(d.units, d.doc);  // no host: 1:1
  EXPECT_EQ(*d.doc.zoomOutline, *d.doc.outline);
}

// Random masks in a random (partly outside) selection rectangle, in buffers with and
// without row padding: the outline's even-odd raster is exactly the selection inside the
// rectangle, every pixel word is as before, and at every zoom position each contour
// closes; at whole-number zooms the raster is the selection enlarged.
TEST(SelectionOutline, RandomMasksTraceExactlyAtEveryZoom) {
  // A fixed seed, so that a failing trial can be repeated by its number.
  std::mt19937 random(20240521);
  for (int trial = 0; trial < 120; ++trial) {
    const int w = 1 + random() % 14, h = 1 + random() % 14;
    Doc d(w, h, trial % 2 == 0 ? 0 : 1 + random() % 5);
    // From 0, where this draw selects nothing, to 3, where it selects about three quarters of the
    // pixels.
    const unsigned density = random() % 4;  // in quarters
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        d.doc.At(x, y) = (random() & 0x01FFFFFF) | ((random() % 4 < density) ? kSelectedFlag : 0);
      }
    // From -2 to w, so the rectangle may begin before the image or wholly beyond it. The cast
    // comes before the subtraction because the generator's values are unsigned and would wrap
    // below zero.
    const int left = static_cast<int>(random() % (w + 3)) - 2,
              top = static_cast<int>(random() % (h + 3)) - 2;
    const Rect area(left, top, left + static_cast<int>(random() % (w + 3)),
                    top + static_cast<int>(random() % (h + 3)));
    // Set by hand instead of computed, so that the rectangle can cut through the mask and leave
    // selected pixels outside.
    d.doc.selLeft = area.left, d.doc.selTop = area.top, d.doc.selRight = area.right,
    d.doc.selBottom = area.bottom;
    // Copied before the trace, to show afterwards that it left no mark in any pixel word.
    std::vector<uint32_t> before;
    std::vector<uint8_t> wanted;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        before.push_back(d.doc.At(x, y));
        const bool inArea = x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
        wanted.push_back(inArea && (d.doc.At(x, y) & kSelectedFlag) ? 1 : 0);
      }
    TraceSelectionOutline(d.units, d.doc, false);
    const std::string where = "trial " + std::to_string(trial);

    std::vector<uint32_t> after;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) after.push_back(d.doc.At(x, y));
    EXPECT_EQ(after, before) << where;
    // Nothing selected inside the rectangle must give no outline at all, not one without contours.
    if (std::count(wanted.begin(), wanted.end(), 1) == 0) {
      EXPECT_EQ(d.doc.outline, nullptr) << where;
      continue;
    }
    ASSERT_NE(d.doc.outline, nullptr) << where;
    const std::vector<Contour> contours = Decode(*d.doc.outline);
    ExpectWellFormed(contours, where);
    // Each contour, holes included, sets out to the right.
    for (const Contour& contour : contours) EXPECT_EQ(contour.runs.front().direction, 2) << where;
    EXPECT_EQ(EvenOdd(contours, w, h), wanted) << where;

    for (int position = -8; position <= 32; ++position) {
      const Ratio z = PositionRatio(position);
      const std::vector<Contour> zoomed =
          Decode(RescaleChainCode(*d.doc.outline, z.numerator, z.denominator));
      // A contour is kept even where a reduction shrinks it to very little.
      ASSERT_EQ(zoomed.size(), contours.size());
      // This also demands that two runs in one direction be joined when the run between them
      // shrinks to nothing.
      ExpectWellFormed(zoomed, where + " position " + std::to_string(position));
      // Reductions round, so there is no exact raster to compare with. Of the enlargements 1 to 4,
      // 7, 14, 21, 28 and 32 are compared; the others are only checked for closing.
      if (position < 1 || (position > 4 && position % 7 != 0 && position != 32)) continue;
      std::vector<uint8_t> enlarged;
      // Each pixel becomes a square of position x position, so dividing by the position finds the
      // pixel it came from.
      for (int y = 0; y < h * position; ++y)
        for (int x = 0; x < w * position; ++x)
          enlarged.push_back(wanted[(y / position) * w + x / position]);
      EXPECT_EQ(EvenOdd(zoomed, w * position, h * position), enlarged)
          << where << " position " << position;
    }
  }
}

// The dots, found by walking every point of every run.
std::vector<AntDot> DotsByWalking(const ChainCode& code, Rect visible, int phase) {
  // Dots are collected in the order of the walk, repeats included, since the test compares the
  // lists element by element.
  std::vector<AntDot> dots;
  for (const Contour& contour : Decode(code)) {
    int64_t x = contour.x, y = contour.y;
    for (const Run& run : contour.runs) {
      int64_t previousBlock = 0;
      // Both ends belong to the run, so a corner can get two dots: one as the last point of a run,
      // if a block begins there, and one as the first point of the next.
      for (int64_t k = 0; k <= run.length; ++k) {
        const int64_t px = x + Unit(run.direction).x * k, py = y + Unit(run.direction).y * k;
        // The pattern hangs on phase + x + y, not on the distance walked. At phase 0 a run right
        // from (0, 0) to (12, 0) has dots at 0 (black), 6 (white) and 12 (black); walked back,
        // they fall at 12 (black), 11 (white) and 5 (black).
        const int64_t index = phase + px + py, block = index / 6;
        const bool visibleHere =
            px >= visible.left && px <= visible.right && py >= visible.top && py <= visible.bottom;
        if ((k == 0 || block != previousBlock) && visibleHere)
          dots.push_back({static_cast<int32_t>(px), static_cast<int32_t>(py),
                          index % 12 < 6 ? kAntBlack : kAntWhite});
        // Kept up to date outside the visible part too, so that clipping hides dots but does not
        // move them.
        previousBlock = block;
      }
      x += Unit(run.direction).x * run.length;
      y += Unit(run.direction).y * run.length;
    }
  }
  return dots;
}

TEST(MarchingAnts, DotsEveryBlockOfSixInsideTheVisiblePart) {
  std::mt19937 random(7);
  Doc d(30, 20);
  // Scattered pixels, a large rectangle and, below, a hole in it, for many short contours and some
  // long runs.
  for (int i = 0; i < 120; ++i) d.Select(random() % 30, random() % 20);
  d.Select(Rect(2, 2, 25, 15));
  d.doc.At(10, 10) &= ~kSelectedFlag;
  d.Trace();
  for (int trial = 0; trial < 60; ++trial) {
    const Ratio z = PositionRatio(static_cast<int>(random() % 41) - 8);
    // Set directly, since this test needs many ratios and no host to supply them.
    d.doc.zoomOutline =
        std::make_unique<ChainCode>(RescaleChainCode(*d.doc.outline, z.numerator, z.denominator));
    // The visible part may begin up to 20 before the image or lie beyond the zoomed outline, which
    // must then give no dots.
    const int left = random() % 200, top = random() % 200;
    const Rect visible(left - 20, top - 20, left + static_cast<int>(random() % 300),
                       top + static_cast<int>(random() % 300));
    int32_t antsPhase = random() % 12;
    const bool advance = trial % 3 == 0;
    // The phase moves on before the dots are placed, so they are expected at the new phase; it
    // wraps from 11 to 0.
    const int phase = advance ? (antsPhase + 1) % 12 : antsPhase;
    const std::vector<AntDot> dots = MarchingAntsDots(d.doc, antsPhase, visible, advance);
    EXPECT_EQ(antsPhase, phase);
    EXPECT_EQ(dots, DotsByWalking(*d.doc.zoomOutline, visible, phase)) << "trial " << trial;
  }
  int32_t antsPhase = 11;
  MarchingAntsDots(d.doc, antsPhase, Rect(0, 0, 10, 10), true);
  EXPECT_EQ(antsPhase, 0);
  // A document without an outline gives an empty list.
  UDBuffer none;
  EXPECT_TRUE(MarchingAntsDots(none, antsPhase, Rect(0, 0, 100, 100), true).empty());
}

// What the selection asked of its host, in order.
std::vector<std::string> HostLog;
// Replaces the host's services with ones that log their calls. Clearing the log first keeps one
// test's calls out of the next.
void RecordHost(UnitHub& units) {
  HostLog.clear();
  units.Provide<op::ActivityTimer>(
      [](bool on) { HostLog.push_back(on ? "timer on" : "timer off"); });
  units.Provide<op::BusyCursor>([](bool busy) { HostLog.push_back(busy ? "busy" : "idle"); });
  units.Provide<op::InvalidateView>([] { HostLog.push_back("repaint"); });
}

class SelectionHostTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    RecordHost(program_.units);
    // Needed for the undo step that the deselecting test looks up through HistoryOf.
    InstallUndoHistory(program_);
  }
};

TEST_F(SelectionHostTest, TraceLeavesTheTimerOffUntilTheRescaling) {
  Doc d(10, 10);
  d.Select(Rect(2, 2, 4, 4));
  ComputeSelectionBounds(d.doc);
  // The whole log is compared, so an extra call or another order fails as well.
  TraceSelectionOutline(program_.units, d.doc, true);
  EXPECT_EQ(HostLog, (std::vector<std::string>{"timer off", "busy", "idle"}));
  ZoomSelectionOutline(program_.units, d.doc);
  EXPECT_EQ(HostLog,
            (std::vector<std::string>{"timer off", "busy", "idle", "repaint", "timer on"}));
}

TEST_F(SelectionHostTest, AFailedTraceSwitchesTheTimerBackOnAndLeavesNoMarks) {
  Doc d(10, 10);
  d.Select(Rect(2, 2, 4, 4));
  ComputeSelectionBounds(d.doc);
  // Takes the place of the recording handler. It logs before it throws, so "busy" still appears,
  // and it throws only when switching on, so the call that restores the cursor gets through.
  program_.units.Provide<op::BusyCursor>([](bool busy) {
    HostLog.push_back(busy ? "busy" : "idle");
    if (busy) throw std::bad_alloc();
  });
  EXPECT_THROW(TraceSelectionOutline(program_.units, d.doc, true), std::bad_alloc);
  // The cursor is restored before the timer starts again, although the trace ended in an
  // exception.
  EXPECT_EQ(HostLog, (std::vector<std::string>{"timer off", "busy", "idle", "timer on"}));
  EXPECT_FALSE(d.doc.CheckMask(kScratchFlag));
}

TEST_F(SelectionHostTest, DeselectClearsTheDocumentItIsGiven) {
  Doc d(10, 10);
  Deselect(program_.units, d.doc, true);  // no outline: nothing at all
  EXPECT_TRUE(HostLog.empty());

  d.Select(Rect(2, 3, 6, 4));
  d.Trace();
  ZoomSelectionOutline(program_.units, d.doc);
  // Drops the calls made by tracing and zooming, so that what follows comes from Deselect alone.
  HostLog.clear();
  program_.settings.UndoMem = int64_t{1} << 20;  // the undo step stays in memory
  // The last argument asks for an undo step; the call with false further down must add none.
  Deselect(program_.units, d.doc, true);
  EXPECT_EQ(HostLog, (std::vector<std::string>{"timer off", "timer on", "repaint"}));
  // The undo step holds the selection rectangle as it was, selected bits included.
  ASSERT_NE(HistoryOf(d.doc).undoList, nullptr);
  const UndoEntry& step = *HistoryOf(d.doc).undoList;
  EXPECT_EQ(step.actionKey, "DelSel");
  EXPECT_EQ(Rect(step.left, step.top, step.right, step.bottom), Rect(2, 3, 6, 4));
  EXPECT_EQ(Rect(step.saved.selLeft, step.saved.selTop, step.saved.selRight, step.saved.selBottom),
            Rect(2, 3, 6, 4));
  // The saved pixels are counted from the corner of the rectangle: (0, 0) here is (2, 3) in the
  // document. The selection bounds saved with them stay in document coordinates.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(step.saved.At(x, y), 0x123456u | kSelectedFlag);
  EXPECT_EQ(d.doc.outline, nullptr);
  EXPECT_EQ(d.doc.zoomOutline, nullptr);
  // The empty selection, with left and top beyond right and bottom; ComputeSelectionBounds gives
  // the same values when no pixel is selected.
  EXPECT_EQ(Rect(d.doc.selLeft, d.doc.selTop, d.doc.selRight, d.doc.selBottom),
            Rect(0x10000, 0x10000, -1, -1));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(d.doc.At(x, y), 0x123456u);

  d.Select(Rect(0, 0, 1, 1));
  d.Trace();
  HostLog.clear();
  Deselect(program_.units, d.doc, false);
  EXPECT_EQ(HostLog, (std::vector<std::string>{"timer off", "timer on", "repaint"}));
  // The history still holds just the step from the first call.
  EXPECT_EQ(HistoryOf(d.doc).undoList->next, nullptr);  // no second step
}

TEST(SelectionBounds, SmallestRectangleOfTheSelectedPixels) {
  // In the case of three pixels the edges come from different ones: top and right from (7, 0),
  // left from (0, 5), bottom from (3, 9). A search that stopped at the first selected pixel would
  // miss them.
  const struct {
    std::vector<Pair<int>> selected;
    Rect bounds;
  } cases[] = {{{}, Rect(0x10000, 0x10000, -1, -1)},
               {{{4, 2}}, Rect(4, 2, 4, 2)},
               {{{7, 0}, {0, 5}, {3, 9}}, Rect(0, 0, 7, 9)},
               {{{9, 9}, {5, 6}}, Rect(5, 6, 9, 9)}};
  for (const auto& c : cases) {
    // Padded rows, so the search must step by the stride and not by the width.
    Doc d(10, 10, 2);
    for (Pair<int> p : c.selected) d.Select(p.x, p.y);
    ComputeSelectionBounds(d.doc);
    EXPECT_EQ(Rect(d.doc.selLeft, d.doc.selTop, d.doc.selRight, d.doc.selBottom), c.bounds);
  }
}

}  // namespace
