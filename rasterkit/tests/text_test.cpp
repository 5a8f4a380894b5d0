// System-font text: exact colour on glyph pixels only, the text box with its overhangs,
// clipping, underline and strike-out, and a failed call leaving the shared state usable.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "rasterkit/buffer.h"
#include "rasterkit/text.h"
#include "support/fontconfig_leak.h"
#include "support/pixel_grid.h"

namespace rasterkit {

namespace {

// The tests need the DejaVu fonts installed in this directory. The closing slash matters because
// Font appends the bare file name.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// Puts a whole file path in the family field, which pins the exact face; italic, underline and
// strikeOut keep their defaults.
FontDesc Font(const std::string& file, int height, int weight = 400) {
  FontDesc f;
  f.family = kFonts + file;
  f.height = height;
  f.weight = weight;
  return f;
}

// The pixels of b that differ from before, as a set of (x, y).
std::vector<Pair<int>> Changed(const Buffer& b, const std::vector<uint32_t>& before) {
  std::vector<Pair<int>> out;
  // The index advances with x in row-major order, so before must be a snapshot that Pixels took of
  // the same buffer with the same bounds.
  size_t i = 0;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x, ++i)
      if (b.At(x, y) != before[i]) out.push_back({x, y});
  return out;
}

std::vector<uint32_t> Pixels(const Buffer& b) {
  std::vector<uint32_t> out;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) out.push_back(b.At(x, y));
  return out;
}

// The random background makes blended edge pixels stand out: a pixel mixed from text and ground
// would differ from both, and the exact comparison would fail.
TEST(SystemText, EveryChangedPixelHasTheColourAndLiesInTheBox) {
  struct Case {
    FontDesc font;
    std::string text;
    uint32_t colour;
  };
  FontDesc italicBold = Font("DejaVuSans.ttf", 23, 700);
  italicBold.italic = true;
  // The colours differ in their top byte too, which must arrive unchanged. The escapes in the
  // third text are the UTF-8 bytes of an accented e and the euro sign.
  const Case cases[] = {
      {Font("DejaVuSans.ttf", 17), "Hello, World", 0x01FF0000},
      {Font("DejaVuSerif-Italic.ttf", 31), "fjord jiffy", 0xFF123456},
      {Font("DejaVuSansMono.ttf", 12), "0O|Il1 \xC3\xA9\xE2\x82\xAC", 0x00000000},
      {italicBold, "Wavy", 0x80FFFFFF},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Columns run from -40 to 259 and rows from -10 to 69, so the text starts at a negative column
    // and has free space around its box.
    testsupport::PlacedBuffer image(300, 80, -40, -10);
    testsupport::FillRandom(image.view, rng, 0xFFFFFFFF);
    const std::vector<uint32_t> before = Pixels(image.view);
    const Pair<int> at(-3, 5);
    const Pair<int> size = Buffer::GetTextExtent(c.font, c.text);
    image.view.OutText(c.font, at, c.text, c.colour);
    const auto changed = Changed(image.view, before);
    // Without a minimum of ink the loop below would pass for a call that draws nothing.
    EXPECT_GT(changed.size(), 20u);
    for (const Pair<int>& p : changed) {
      ASSERT_EQ(image.view.At(p.x, p.y), c.colour) << p.x << "," << p.y;
      // The box is half open: column at.x + size.x and row at.y + size.y already lie outside.
      ASSERT_TRUE(p.x >= at.x && p.x < at.x + size.x && p.y >= at.y && p.y < at.y + size.y)
          << p.x << "," << p.y;
    }
  }
}

TEST(SystemText, EmptyTextMeasuresZeroAndDrawsNothing) {
  EXPECT_EQ(Buffer::GetTextExtent(Font("DejaVuSans.ttf", 20), ""), Pair<int>(0, 0));
  testsupport::PlacedBuffer image(20, 20);
  // A uniform ground in another colour than the text makes a single stray pixel count as a change.
  image.view.Box(image.view.Bounds(), 0x123456);
  const auto before = Pixels(image.view);
  image.view.OutText(Font("DejaVuSans.ttf", 20), {0, 0}, "", 0xFF0000);
  EXPECT_TRUE(Changed(image.view, before).empty());
}

TEST(SystemText, NegativeLeftBearingWidensTheBoxAndNothingFallsLeftOfIt) {
  const FontDesc oblique = Font("DejaVuSerif-Italic.ttf", 40);
  // 'j' hooks left of its pen position in this face.
  testsupport::PlacedBuffer image(120, 60, -30, 0);
  // The buffer begins at column -30, so ink left of the text position would show up here instead
  // of being clipped away.
  image.view.Box(image.view.Bounds(), 0x00FFFFFF);
  const auto before = Pixels(image.view);
  image.view.OutText(oblique, {0, 0}, "j", 0x01000000);
  const auto changed = Changed(image.view, before);
  // With no changed pixels the two extremes would keep their start values and say nothing.
  ASSERT_FALSE(changed.empty());
  int leftmost = 1 << 30, rightmost = -(1 << 30);
  for (const Pair<int>& p : changed)
    leftmost = std::min(leftmost, p.x), rightmost = std::max(rightmost, p.x);
  // The overhang moves the ink right so that it starts in column 0 exactly.
  EXPECT_EQ(leftmost, 0);
  // The extent is a width counted from column 0, so the last inked column must be smaller than it.
  EXPECT_LT(rightmost, Buffer::GetTextExtent(oblique, "j").x);
  // Preceded by a character, the same 'j' keeps its hook under that character.
  EXPECT_LT(Buffer::GetTextExtent(oblique, "ij").x,
            Buffer::GetTextExtent(oblique, "i").x + Buffer::GetTextExtent(oblique, "j").x);
}

TEST(SystemText, ClippingAtEveryEdgeKeepsExactlyTheVisiblePart) {
  const FontDesc font = Font("DejaVuSans-Oblique.ttf", 24);
  const std::string text = "Agjy";
  const Pair<int> size = Buffer::GetTextExtent(font, text);
  // Reference: the whole text, unclipped, at (100, 100) of a large buffer.
  testsupport::PlacedBuffer whole(400, 300);
  whole.view.Box(whole.view.Bounds(), 0);
  whole.view.OutText(font, {100, 100}, text, 0x00ABCDEF);
  // The first four positions cut the text at the left, right, top and bottom edge, the next two at
  // a corner. The last four put the box just outside, where nothing may appear.
  const Pair<int> positions[] = {{-size.x / 2, 5}, {30 - size.x / 2, 5},
                                 {5, -size.y / 2}, {5, 20 - size.y / 2},
                                 {-7, -9},         {25, 15},
                                 {-size.x, 0},     {30, 0},
                                 {0, 20},          {0, -size.y}};
  for (const Pair<int>& at : positions) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    testsupport::PlacedBuffer small(30, 20);
    small.view.Box(small.view.Bounds(), 0);
    small.view.OutText(font, at, text, 0x00ABCDEF);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x) {
        // Maps a pixel of the small buffer to the same spot of the text in the reference: with the
        // text at (-7, -9), pixel (0, 0) corresponds to (107, 109).
        const int rx = x - at.x + 100, ry = y - at.y + 100;
        const bool inside = rx >= 0 && rx < 400 && ry >= 0 && ry < 300;
        ASSERT_EQ(small.view.At(x, y), inside ? whole.view.At(rx, ry) : 0u) << x << "," << y;
      }
  }
}

// Rows of the box in which every column of the extent is set.
std::vector<int> FullRows(const FontDesc& font, const std::string& text) {
  const Pair<int> size = Buffer::GetTextExtent(font, text);
  // The buffer is exactly as large as the extent, so a full row means a line that spans the whole
  // text box.
  testsupport::PlacedBuffer image(size.x, size.y);
  image.view.Box(image.view.Bounds(), 0);
  image.view.OutText(font, {0, 0}, text, 1);
  std::vector<int> rows;
  for (int y = 0; y < size.y; ++y) {
    bool full = true;
    // The scan of a row stops at its first gap.
    for (int x = 0; x < size.x && full; ++x) full = image.view.At(x, y) == 1;
    if (full) rows.push_back(y);
  }
  return rows;
}

TEST(SystemText, UnderlineBelowAndStrikeOutAboveTheBaseline) {
  FontDesc plain = Font("DejaVuSans.ttf", 30);
  // Both copies are taken before a flag is set, so each differs from plain in one line only.
  FontDesc underlined = plain, struck = plain;
  underlined.underline = true;
  struck.strikeOut = true;
  // The letters alone fill no row, so the full rows found below come from the lines.
  EXPECT_TRUE(FullRows(plain, "mom").empty());
  const auto under = FullRows(underlined, "mom"), strike = FullRows(struck, "mom");
  // front() and back() are undefined on an empty vector, hence ASSERT here and not EXPECT.
  ASSERT_FALSE(under.empty());
  ASSERT_FALSE(strike.empty());
  // Ascent of DejaVu Sans at 30 pixels is about 28 rows: underline under it, strike-out in the
  // x-height.
  EXPECT_GT(under.front(), 25);
  // FullRows lists rows from the top down, so back() is the lowest one. The strike-out has to lie
  // within rows 11 to 24, the underline from row 26 on.
  EXPECT_LT(strike.back(), 25);
  EXPECT_GT(strike.front(), 10);
}

TEST(SystemText, BoldIsWiderAndFontconfigFindsTheFamily) {
  // Both calls name the same font file, so the extra width comes from the weight alone.
  EXPECT_GT(Buffer::GetTextExtent(Font("DejaVuSans.ttf", 20, 700), "Tessaline").x,
            Buffer::GetTextExtent(Font("DejaVuSans.ttf", 20, 400), "Tessaline").x);
  // The weight stays at the default of FontDesc, so the match also relies on that default
  // measuring like 400.
  FontDesc byName;
  byName.family = "DejaVu Sans";
  byName.height = 20;
  EXPECT_EQ(Buffer::GetTextExtent(byName, "Tessaline"),
            Buffer::GetTextExtent(Font("DejaVuSans.ttf", 20), "Tessaline"));
}

TEST(SystemText, AFailedCallReleasesTheSharedState) {
  testsupport::PlacedBuffer image(40, 40);
  // Drawing and measuring are both made to fail, as each has its own way out through the
  // exception.
  EXPECT_THROW(image.view.OutText(Font("no-such-font.ttf", 20), {0, 0}, "x", 1),
               std::runtime_error);
  EXPECT_THROW(Buffer::GetTextExtent(Font("no-such-font.ttf", 20), "x"), std::runtime_error);
  // A valid call after the two failures shows that neither left anything behind that blocks later
  // text calls.
  EXPECT_GT(Buffer::GetTextExtent(Font("DejaVuSans.ttf", 20), "x").x, 0);
}

}  // namespace

}  // namespace rasterkit
