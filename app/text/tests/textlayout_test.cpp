// Text block measures with a box face whose sizes are known, the block rectangle of each
// of the nine handles, and the word positions of justified lines, all worked out by hand.
#include <gtest/gtest.h>

#include <vector>

#include "boxface.h"
#include "text/textface.h"
#include "text/textlayout.h"

namespace {

TEST(TextLayout, PointsArePixelsAt96Dpi) {
  struct Case {
    int32_t points, pixels;
  };
  // 96 / 72 pixels per point, rounded to nearest
  for (const Case c : {Case{4, 5}, Case{12, 16}, Case{16, 21}, Case{32, 43}, Case{999, 1332}})
    EXPECT_EQ(PointsToPixels(c.points), c.pixels) << c.points;
}

TEST(TextLayout, LinesSplitAtEveryKindOfLineEnd) {
  EXPECT_TRUE(SplitTextLines("").isEmpty());
  EXPECT_EQ(SplitTextLines("one"), QStringList({"one"}));
  EXPECT_EQ(SplitTextLines("one\r\ntwo\nthree\rfour"),
            QStringList({"one", "two", "three", "four"}));
  // A final line end starts no line; an empty line in between is kept.
  EXPECT_EQ(SplitTextLines("one\n\ntwo\n"), QStringList({"one", "", "two"}));
  EXPECT_EQ(SplitTextLines("\n"), QStringList({""}));
}

TEST(TextLayout, WordsKeepTheSpaceThatEndsThem) {
  EXPECT_EQ(SplitWords("aa b ccc"), QStringList({"aa ", "b ", "ccc"}));
  EXPECT_EQ(SplitWords("a  b"), QStringList({"a ", " ", "b"}));
  EXPECT_EQ(SplitWords("word"), QStringList({"word"}));
  EXPECT_EQ(SplitWords("end "), QStringList({"end ", ""}));
}

TEST(TextLayout, MeasuresFollowStretchOutlineShadowAndSpacing) {
  BoxFace face(10, 20);
  const QStringList lines = {"ab", "abcd", "a"};  // widest 40 pixels
  struct Case {
    const char* name;
    TextStyle style;
    int32_t lineHeight, width, height;
  };
  TextStyle plain;
  plain.spacing = 21;
  TextStyle decorated;  // twice the face size, outline, shadow of 3
  decorated.antiAlias = true;
  decorated.outline = true;
  decorated.shadow = true;
  decorated.shadowDepth = 3;
  decorated.sizeX = 150;
  decorated.sizeY = 50;
  decorated.spacing = 7;
  TextStyle fractions;  // truncation, not rounding, of the line height; width rounded
  fractions.sizeX = 33.33;
  fractions.sizeY = 99.99;
  fractions.spacing = 5;
  TextStyle shadowOff = decorated;  // a depth without the shadow button counts nothing
  shadowOff.shadow = false;
  const Case cases[] = {
      // 20 + 1; 40 + 0.5; 21 - 21 + 1 + 3 x 21
      {"plain", plain, 21, 40, 64},
      // 50 % x 20 / 2 + 2 + 1; 3 + 150 % x 40 / 2 + 2 + 0.5; 3 + (8 - 7 + 1 + 3 x 7)
      {"decorated", decorated, 8, 35, 26},
      // trunc(19.998 + 1); trunc(13.332 + 0.5); 20 - 5 + 1 + 15
      {"fractions", fractions, 20, 13, 31},
      // 8; trunc(30 + 2 + 0.5); 8 - 7 + 1 + 21
      {"shadow off", shadowOff, 8, 32, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextLineHeight(face, c.style), c.lineHeight);
    EXPECT_EQ(TextWidth(face, c.style, lines), c.width);
    EXPECT_EQ(TextHeight(face, c.style, lines), c.height);
  }
}

TEST(TextLayout, EmptyAndTinyTextsStillMeasureAtLeastOnePixelWide) {
  BoxFace face(10, 20);
  TextStyle tiny;
  tiny.sizeX = 0.01;
  EXPECT_EQ(TextWidth(face, tiny, {}), 1);
  EXPECT_EQ(TextWidth(face, tiny, {"abc"}), 1);
  TextStyle plain;
  plain.spacing = 21;
  EXPECT_EQ(TextWidth(face, plain, {""}), 1);
}

TEST(TextLayout, NineHandlesPlaceTheBlockAroundTheAnchor) {
  // A 10 x 7 block anchored at (100, 50).
  const rasterkit::Rect expected[9] = {
      {100, 50, 109, 56}, {96, 50, 105, 56}, {92, 50, 101, 56},  // top row
      {100, 48, 109, 54}, {96, 48, 105, 54}, {92, 48, 101, 54},  // middle row: 3 above, 4 below
      {100, 45, 109, 51}, {96, 45, 105, 51}, {92, 45, 101, 51},  // bottom row
  };
  for (int32_t handle = 0; handle < 9; ++handle) {
    SCOPED_TRACE(handle);
    const rasterkit::Rect r = BlockRect(handle, 100, 50, 10, 7);
    EXPECT_EQ(r, expected[handle]);
    EXPECT_EQ(r.right - r.left + 1, 10);
    EXPECT_EQ(r.bottom - r.top + 1, 7);
    EXPECT_TRUE(r.left <= 100 && 100 <= r.right && r.top <= 50 && 50 <= r.bottom);
  }
}

TEST(TextLayout, JustifiedWordsShareTheRoomLeft) {
  struct Case {
    std::vector<int64_t> widths;
    int64_t lineWidth, room;
    std::vector<int64_t> positions;
  };
  const Case cases[] = {
      {{30, 20, 30}, 80, 120, {0, 50, 90}},          // gaps of 20 each
      {{30, 20, 30}, 80, 121, {0, 50, 90}},          // 20.5, then 20 on the truncated room
      {{20, 20, 20, 10}, 70, 100, {0, 30, 60, 90}},  // last word ends at the room's edge
      {{20, 20, 20, 10}, 70, 105, {0, 31, 62, 93}},  // 11.67, 11.5, 11 after truncation
      {{40}, 40, 200, {0}},                          // no space: at the left edge
      {{30, 20, 30}, 80, 60, {0, 20, 30}},           // narrower than the line: gaps go negative
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    EXPECT_EQ(JustifiedWordPositions(c.widths, c.lineWidth, c.room), c.positions);
  }
}

}  // namespace
