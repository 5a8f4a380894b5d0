// Text blocks drawn with box glyphs compared pixel by pixel with rectangles painted by
// hand: each alignment, the shadow (one copy, nine with the outline), the outline ring,
// stretch, the fallback block of a line too large to draw, and a smoke render with a
// real face whose ink stays inside its block.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "boxface.h"
#include "rasterkit/buffer.h"
#include "rasterkit/text.h"
#include "support/fontconfig_leak.h"
#include "text/textlayout.h"
#include "text/textrender.h"

namespace {

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::Rect;

constexpr uint32_t kPaper = 0xFFFFFF, kInk = 0xFF0000, kBack = 0x0000FF, kShade = 0x00FF00;
const TextColors kColors{kInk, kBack, kShade};

struct Image {
  Image(int w, int h, uint32_t fill) {
    buffer.Alloc(Pair<int>(w, h));
    buffer.Box(buffer.Bounds(), fill);
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    for (int y = buffer.top; y <= buffer.bottom; ++y)
      for (int x = buffer.left; x <= buffer.right; ++x) out.push_back(buffer.At(x, y));
    return out;
  }
  Buffer buffer;
};

struct Paint {
  Rect area;
  uint32_t colour;
};

// White paper with the rectangles painted in order.
std::vector<uint32_t> Painted(int w, int h, std::initializer_list<Paint> paints) {
  Image expected(w, h, kPaper);
  for (const Paint& p : paints) expected.buffer.Box(p.area, p.colour);
  return expected.Pixels();
}

TEST(TextRender, AlignmentsPlaceEachLineInTheBlock) {
  // Glyphs 4 x 6; "a b" is 12 wide ("a " 8, "b" 4), "abcdef" 24: the block is 24 wide.
  const QStringList lines = {"a b", "abcdef"};
  struct Case {
    int alignment;
    std::initializer_list<Paint> paints;
  };
  const Rect second{10, 15, 33, 20};  // the full line, 10 rows below
  const Case cases[] = {
      {1, {{{10, 5, 13, 10}, kInk}, {{18, 5, 21, 10}, kInk}, {second, kInk}}},
      {2,
       {{{16, 5, 19, 10}, kInk}, {{24, 5, 27, 10}, kInk}, {second, kInk}}},  // (24 - 12) / 2 = 6 in
      {3, {{{22, 5, 25, 10}, kInk}, {{30, 5, 33, 10}, kInk}, {second, kInk}}},
      // justified: the one gap takes the 12 spare pixels, "b" moves to 20
      {4, {{{10, 5, 13, 10}, kInk}, {{30, 5, 33, 10}, kInk}, {second, kInk}}},
  };
  BoxFace face(4, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    TextStyle style;
    style.alignment = c.alignment;
    style.spacing = 10;
    Image image(50, 30, kPaper);
    const int32_t width = TextWidth(face, style, lines);
    ASSERT_EQ(width, 24);
    const TextTrouble trouble = RenderText(image.buffer, 10, 5, lines, face, style, width, kColors);
    EXPECT_FALSE(trouble.Any());
    EXPECT_EQ(image.Pixels(), Painted(50, 30, c.paints));
  }
}

TEST(TextRender, ShadowOutlineAndStretchDrawTheirCopies) {
  struct Case {
    const char* name;
    bool shadow, outline;
    double sizeX;
    std::initializer_list<Paint> paints;
  };
  // "ab": an 8 x 6 box; the block's corner at (10, 5); shadow depth 2.
  const Case cases[] = {
      {"plain", false, false, 100, {{{10, 5, 17, 10}, kInk}}},
      {"shadow", true, false, 100, {{{12, 7, 19, 12}, kShade}, {{10, 5, 17, 10}, kInk}}},
      // the outline's nine copies make a ring one pixel wide around the text
      {"outline", false, true, 100, {{{10, 5, 19, 12}, kBack}, {{11, 6, 18, 11}, kInk}}},
      // with the outline the shadow is nine copies as well
      {"both",
       true,
       true,
       100,
       {{{12, 7, 21, 14}, kShade}, {{10, 5, 19, 12}, kBack}, {{11, 6, 18, 11}, kInk}}},
      // half as wide: trunc(8 x 0.5 + 0.5) = 4 columns
      {"half width", true, false, 50, {{{12, 7, 15, 12}, kShade}, {{10, 5, 13, 10}, kInk}}},
  };
  BoxFace face(4, 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextStyle style;
    style.shadow = c.shadow;
    style.outline = c.outline;
    style.shadowDepth = 2;
    style.sizeX = c.sizeX;
    style.spacing = TextLineHeight(face, style);
    const QStringList lines = {"ab"};
    Image image(40, 30, kPaper);
    const int32_t width = TextWidth(face, style, lines);
    RenderText(image.buffer, 10, 5, lines, face, style, width, kColors);
    EXPECT_EQ(image.Pixels(), Painted(40, 30, c.paints));
    // Every pixel drawn lies in the block the measures give.
    const Rect block(10, 5, 10 + width - 1, 5 + TextHeight(face, style, lines) - 1);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (image.buffer.At(x, y) != kPaper) {
          ASSERT_TRUE(x >= block.left && x <= block.right && y >= block.top && y <= block.bottom)
              << x << "," << y;
        }
  }
}

TEST(TextRender, LinesTooLargeDrawAnInvisibleBlockAndSayWhy) {
  struct Case {
    const char* name;
    int glyphWidth;
    int alignment;
    double sizeX;
    bool fontTooBig, tooWide;
  };
  const Case cases[] = {
      {"fits", 65535, 1, 0.01, false, false},
      {"wider than a scratch line may be", 65536, 1, 100, true, false},
      // 0.01 % of 65535 rounds to a block of 7, which a justified line fills at
      // 7 / 0.0001 = 70000 scratch pixels
      {"justified at a tiny stretch", 65535, 4, 0.01, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxFace face(c.glyphWidth, 2);
    TextStyle style;
    style.alignment = c.alignment;
    style.sizeX = c.sizeX;
    style.spacing = 3;
    Image image(20, 20, kPaper);
    const QStringList lines = {"a"};
    const TextTrouble trouble =
        RenderText(image.buffer, 2, 2, lines, face, style, TextWidth(face, style, lines), kColors);
    EXPECT_EQ(trouble.fontTooBig, c.fontTooBig);
    EXPECT_EQ(trouble.justifiedTooWide, c.tooWide);
    if (trouble.Any()) {
      EXPECT_EQ(image.Pixels(), Painted(20, 20, {}));
    }
  }
}

TEST(TextRender, EmptyLinesAdvanceWithoutDrawing) {
  BoxFace face(4, 6);
  TextStyle style;
  style.spacing = 9;
  Image image(30, 40, kPaper);
  const QStringList lines = {"a", "", "a"};
  RenderText(image.buffer, 1, 1, lines, face, style, TextWidth(face, style, lines), kColors);
  EXPECT_EQ(image.Pixels(), Painted(30, 40, {{{1, 1, 4, 6}, kInk}, {{1, 19, 4, 24}, kInk}}));
}

TEST(TextRender, RealFaceInkStaysInsideItsBlock) {
  for (const bool antiAlias : {false, true}) {
    SCOPED_TRACE(antiAlias);
    // Drawn twice the size for anti-aliasing, as the dialog chooses it.
    rasterkit::FontDesc font;
    font.family = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    font.height = antiAlias ? 42 : 21;
    SystemTextFace face(font);
    TextStyle style;
    style.antiAlias = antiAlias;
    style.shadow = true;
    style.outline = true;
    style.shadowDepth = 3;
    style.alignment = 3;
    style.spacing = TextLineHeight(face, style);
    const QStringList lines = {"Jagged fjord", "quay, Wimp!"};
    const int32_t width = TextWidth(face, style, lines), height = TextHeight(face, style, lines);
    const Rect block = BlockRect(4, 100, 40, width, height);
    Image image(200, 80, kPaper);
    RenderText(image.buffer, block.left, block.top, lines, face, style, width, kColors);
    int ink = 0, changed = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 200; ++x) {
        const uint32_t p = image.buffer.At(x, y);
        if (p == kPaper) continue;
        ++changed;
        ink += p == kInk;
        ASSERT_TRUE(x >= block.left && x <= block.right && y >= block.top && y <= block.bottom)
            << x << "," << y;
      }
    EXPECT_GT(ink, 100);
    EXPECT_GT(changed, ink);
  }
}

}  // namespace
