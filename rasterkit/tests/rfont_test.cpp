// Raster fonts in one process: both file versions decoding to the glyphs written, size
// choice, the layout modes and kerning, extents, clipping, damaged files falling back to
// the system font, and the sharing of loaded glyphs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "rasterkit/buffer.h"
#include "rasterkit/rfont.h"
#include "rasterkit/stream.h"
#include "rasterkit/text.h"
#include "support/fontconfig_leak.h"
#include "support/pixel_grid.h"
#include "support/rfn_writer.h"

namespace rasterkit {

namespace {

using namespace testsupport;

// Random glyphs for 'A'..'Z' filling up to the whole row width, with a gap at 'M' and two
// blank glyphs so that packed data has long empty stretches.
RfnSize RandomSize(uint8_t size, uint8_t bytesPerRow, uint32_t seed) {
  // The seed fixes the engine's sequence, so each run gets the same glyphs. Width and pixels come
  // from one stream, so an added or dropped draw changes every later glyph.
  std::mt19937 rng(seed);
  RfnSize s;
  s.size = size;
  s.bytesPerRow = bytesPerRow;
  s.spacing = 1;
  s.spaceWidth = 5;
  for (int c = 'A'; c <= 'Z'; ++c) {
    // ExtentsFollowTheModes relies on this gap: 'M' lies inside first..last yet must advance by
    // the spacing alone.
    if (c == 'M') continue;
    // Gives 1..8 columns for one byte per row and 1..16 for two, never zero and never wider than
    // the row can hold.
    const int width = 1 + static_cast<int>(rng() % (bytesPerRow * 8));
    RfnGlyph g{c, std::vector<std::string>(size, std::string(width, '.'))};
    if (c != 'Q' && c != 'R')
      for (auto& row : g.rows)
        for (char& px : row) px = rng() % 3 == 0 ? '#' : '.';
    s.glyphs.push_back(g);
  }
  return s;
}

// Different seeds give each size its own shapes, so drawing from the wrong size shows up as a
// pixel difference.
const RfnSize kPixel8 = RandomSize(8, 1, 1), kPixel12 = RandomSize(12, 2, 2),
              kPixel16 = RandomSize(16, 2, 3);

// Kerning shapes: an L and a v that interlock, and the cell test glyph.
RfnSize KernSize() {
  RfnSize s;
  s.size = 5;
  s.first = 'L';
  s.last = 'v';
  s.spaceWidth = 10;
  // The stem of the L fills only column 0 in rows 0 to 3, and the v ends at row 2, two rows above
  // the foot. The v can therefore slide left until it starts at column 1.
  s.glyphs = {{'L', {"#...", "#...", "#...", "#...", "####"}},
              {'v', {"#..#", "#..#", ".##.", "....", "...."}},
              {'i', {"####", "####", "####", "####", "####"}}};
  return s;
}

void Write(const std::string& file, const Bytes& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The damaged faces, each a single size whose glyphs cannot be loaded.
std::vector<std::pair<std::string, Bytes>> DamagedFonts() {
  RfnSize s = kPixel8;
  auto v2 = [&](const std::string& face, const Bytes& data) {
    // Name, description and widths are well formed and only the DATA payload varies, so the face
    // still registers and the damage comes out when its glyphs are loaded.
    return RfnContainer(2, {RfnChunk("NAME", Bytes(face.begin(), face.end())), RfnDesc(s),
                            RfnWidths(s), RfnChunk("DATA", data)});
  };
  RfnSize wide = s;
  wide.glyphs[0].rows.assign(s.size, std::string(9, '#'));  // 9 columns in 1-byte rows
  Bytes truncated = PackGlyphs(s, false);
  truncated.resize(truncated.size() / 2);
  RfnSize next = s;
  next.size = 9;
  // Each pair starts with the face name, which FontFolder also uses as the file name. A face added
  // here must also go into the sorted list that RegistryIsSortedAndGrouped expects.
  return {
      {"Wide", RfnFile("Wide", {wide}, RfnPacking::Plain)},
      {"Short", RfnContainer(1, {RfnChunk("NAME", {'S', 'h', 'o', 'r', 't'}), RfnDesc(s),
                                 RfnWidths(s), RfnChunk("DATA", Bytes(10))})},
      {"Overfull", v2("Overfull", {1, 3, 0, 1, 2, 0xFF})},
      {"Incomplete", v2("Incomplete", {1, 1, 0, 0, 0xFF, 0xFF})},
      {"Endless", v2("Endless",
                     [] {
                       Bytes b{1, 1, 7};
                       b.resize(40, 0);
                       return b;
                     }())},
      {"Truncated", v2("Truncated", truncated)},
      {"RawEnds", v2("RawEnds", {0, 3, 4})},
      // The first size has no glyphs of its own; the next size's must not be taken.
      {"Borrow",
       RfnContainer(1, {RfnChunk("NAME", {'B', 'o', 'r', 'r', 'o', 'w'}), RfnDesc(s), RfnWidths(s),
                        RfnDesc(next), RfnWidths(next), RfnData(next, RfnPacking::Plain)})},
  };
}

// The font folder of this process, made before the registry is first built.
const std::string& FontFolder() {
  // The static runs its initialiser once, on the first call. Whatever touches the registry has to
  // call this first, because files written after the registry is built would not be in it.
  static const std::string folder = [] {
    std::string templ = ::testing::TempDir() + "rfont-XXXXXX";
    EXPECT_NE(::mkdtemp(templ.data()), nullptr);
    const std::string dir = templ + "/";
    // Pixel, Coded and Raw carry the same glyphs in three packings, so one set of reference rows
    // serves them all. Raw leaves out size 12.
    Write(dir + "pixel.rfn", RfnFile("Pixel", {kPixel8, kPixel12, kPixel16}, RfnPacking::Plain));
    Write(dir + "coded.rfn", RfnFile("Coded", {kPixel8, kPixel12, kPixel16}, RfnPacking::Coded));
    Write(dir + "RAW.RFN", RfnFile("Raw", {kPixel8, kPixel16}, RfnPacking::Raw));
    Write(dir + "kern.rfn", RfnFile("Kern", {KernSize()}, RfnPacking::Coded));
    // Used for its size alone: 10 lies midway between 8 and 12, which the tie check needs.
    RfnSize ten = kPixel8;
    ten.size = 10;
    Write(dir + "ten.rfn", RfnFile("Ten", {ten}, RfnPacking::Plain));
    RfnSize backwards = kPixel8;
    backwards.first = 'Z';
    backwards.last = 'A';
    Write(dir + "backwards.rfn", RfnFile("Backwards", {backwards}, RfnPacking::Plain));
    Write(dir + "notafont.rfn", Bytes{'T', 'E', 'X', 'T'});
    for (const auto& [face, bytes] : DamagedFonts()) Write(dir + face + ".rfn", bytes);
    RFont::path = dir;
    return dir;
  }();
  return folder;
}

// With size 0 the font keeps whatever size SetName picked. The folder is made before SetName,
// which needs the registered faces.
RFont Font(const std::string& face, int size = 0, int mode = 1) {
  FontFolder();
  RFont font;
  font.SetName(face);
  if (size > 0) font.SetSize(size);
  font.mode = mode;
  return font;
}

// What drawing text with mode -1 at `at` must give, from the glyph rows themselves.
void ReferenceText(Buffer& b, const RfnSize& s, Pair<int> at, const std::string& text,
                   uint32_t colour) {
  int x = at.x;
  for (char ch : text) {
    // Through unsigned char, bytes above 127 stay positive where plain char is signed.
    const int c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      x += s.spaceWidth + s.spacing;
      continue;
    }
    // Each pixel is tested against the view's bounds, whose right and bottom are inclusive, so
    // this needs no clipping arithmetic that could share a mistake with the code under test.
    for (int gy = 0; gy < s.size; ++gy)
      for (int gx = 0; gx < s.Width(c); ++gx)
        if (s.Set(c, gx, gy) && x + gx >= b.left && x + gx <= b.right && at.y + gy >= b.top &&
            at.y + gy <= b.bottom)
          b.At(x + gx, at.y + gy) = colour;
    x += s.Width(c) + s.spacing;
  }
}

TEST(RasterFont, EveryVersionDrawsExactlyTheGlyphsWritten) {
  // The text includes 'M', which has no glyph, and the blank 'Q' and 'R', so a wrong advance for
  // them shifts all that follows.
  const std::string text = "THE QUICK BROWN FOX JUMPS OVER LAZY DOGS";
  for (const std::string face : {"Pixel", "Coded", "Raw"})
    for (const RfnSize* s : {&kPixel8, &kPixel16}) {
      SCOPED_TRACE(face + " " + std::to_string(s->size));
      RFont font = Font(face, s->size, -1);
      ASSERT_EQ(font.GetSize(), s->size);
      PlacedBuffer drawn(420, 24, -5, -3), expected(420, 24, -5, -3);
      // Both views start from the same non-zero grey, so a glyph that also painted its unset
      // pixels would be noticed.
      drawn.view.Box(drawn.view.Bounds(), 0x00777777);
      expected.view.Box(expected.view.Bounds(), 0x00777777);
      drawn.view.OutText(font, {-2, 1}, text, 0x01FF0000);
      ReferenceText(expected.view, *s, {-2, 1}, text, 0x01FF0000);
      ASSERT_EQ(Pixels(drawn.view), Pixels(expected.view));
    }
}

TEST(RasterFont, NamesAndSizesChooseTheNearestSmallerOnTies) {
  RFont font = Font("Ten");
  ASSERT_EQ(font.GetSize(), 10);
  font.SetName("PIXEL");  // 10 is as near to 8 as to 12
  EXPECT_EQ(font.GetName(), "Pixel");
  EXPECT_EQ(font.GetSize(), 8);
  // 14 is two away from both 12 and 16 and goes to 12; 15 is nearer to 16. Requests outside the
  // range end at 8 or 16. The entry for 200 must stay last, since the check after the loop expects
  // size 16.
  const std::pair<int, int> sizes[] = {{15, 16}, {14, 12}, {10, 8}, {11, 12}, {0, 8}, {200, 16}};
  for (const auto& [asked, chosen] : sizes) {
    font.SetSize(asked);
    EXPECT_EQ(font.GetSize(), chosen) << asked;
  }
  font.SetName("pixel");  // the same face: nothing changes
  EXPECT_EQ(font.GetSize(), 16);
  RFont fresh = Font("Pixel");
  EXPECT_EQ(fresh.GetSize(), 8);
  fresh.SetName("No Such Face");
  EXPECT_EQ(fresh.GetName(), "");
  EXPECT_EQ(fresh.GetSize(), 0);
  EXPECT_EQ(Font("Backwards").GetName(), "");  // last < first: never registered
}

TEST(RasterFont, RegistryIsSortedAndGrouped) {
  FontFolder();
  RFont::InitReg();
  const auto& reg = RFont::GetReg();
  ASSERT_EQ(RFont::GetCount(), static_cast<int>(reg.size()));
  std::vector<std::string> faces;
  // The first entry of a face holds the number of its sizes and the others hold 0, so the step
  // jumps from face to face. The assertion below leaves the test on a zero count, which would
  // otherwise loop forever.
  for (size_t i = 0; i < reg.size(); i += reg[i]->groupCount) {
    ASSERT_GT(reg[i]->groupCount, 0);
    faces.push_back(reg[i]->name);
    for (int k = 1; k < reg[i]->groupCount; ++k) {
      EXPECT_EQ(reg[i + k]->groupCount, 0);
      EXPECT_EQ(reg[i + k]->name, reg[i]->name);
      EXPECT_LE(reg[i + k - 1]->size, reg[i + k]->size);
    }
  }
  // The damaged faces are listed because registering them does not reveal bad glyph data;
  // Backwards and the text file are absent.
  EXPECT_EQ(faces, (std::vector<std::string>{"Borrow", "Coded", "Endless", "Incomplete", "Kern",
                                             "Overfull", "Pixel", "Raw", "RawEnds", "Short", "Ten",
                                             "Truncated", "Wide"}));
}

TEST(RasterFont, ExtentsFollowTheModes) {
  RFont font = Font("Pixel", 8, -1);
  const int a = kPixel8.Width('A'), b = kPixel8.Width('B');
  EXPECT_EQ(Buffer::GetTextExtent(font, ""), Pair<int>(0, 8));
  EXPECT_EQ(Buffer::GetTextExtent(font, "A"), Pair<int>(a, 8));
  // Spacing goes between characters and not after the last: A, 1, the space's 5, 1, B.
  EXPECT_EQ(Buffer::GetTextExtent(font, "A B").x, a + 1 + 5 + 1 + b);
  // Codes outside first..last (below, above, beyond eight bits) and the glyph-less 'M'
  // advance by the spacing only.
  EXPECT_EQ(Buffer::GetTextExtent(font, "A!B").x, a + 1 + 1 + b);
  // The three bytes are one UTF-8 character and add one spacing, not three. The literal is split
  // because 'B' is a hex digit and would otherwise join the \xAC escape.
  EXPECT_EQ(Buffer::GetTextExtent(font,
                                  "A\xE2\x82\xAC"
                                  "B")
                .x,
            a + 1 + 1 + b);
  EXPECT_EQ(Buffer::GetTextExtent(font, "AMB").x, a + 1 + 1 + b);
  font.spacing = 3;
  font.spaceWidth = 7;
  EXPECT_EQ(font.GetSpacing(), 3);
  EXPECT_EQ(Buffer::GetTextExtent(font, "A B").x, a + 3 + 7 + 3 + b);
  // In fixed cells '!' takes a full cell although it has no glyph: 7 + 3 + 7 + 3 + 7 = 27.
  font.mode = 0;  // fixed cells of the space width
  EXPECT_EQ(Buffer::GetTextExtent(font, "AB!").x, 7 + 3 + 7 + 3 + 7);
}

TEST(RasterFont, FixedCellsCentreTheGlyph) {
  RFont font = Font("Kern", 5, 0);
  PlacedBuffer image(30, 5);
  image.view.Box(image.view.Bounds(), 0);
  image.view.OutChar(font, {0, 0}, 'i', 9);  // width 4 in a cell of 10
  // (10 - 4) / 2 = 3 empty columns on the left, so the glyph covers columns 3 to 6.
  for (int x = 0; x < 30; ++x) EXPECT_EQ(image.view.At(x, 2), x >= 3 && x < 7 ? 9u : 0u) << x;
  image.view.OutChar(font, {0, 0}, '!', 5);  // below first: nothing
  EXPECT_EQ(image.view.At(0, 0), 0u);
}

TEST(RasterFont, KerningInterlocksWithoutTouching) {
  RFont font = Font("Kern", 5, 1);
  const RfnSize s = KernSize();
  EXPECT_EQ(Buffer::GetTextExtent(font, "Lv").x, 1 + 4);
  font.mode = -1;
  EXPECT_EQ(Buffer::GetTextExtent(font, "Lv").x, 4 + 4);
  font.mode = 1;
  for (const std::string pair : {"Lv", "vL", "LL", "vv", "iv", "Li", "L v"}) {
    SCOPED_TRACE(pair);
    // The extent ends where the last glyph ends, so taking off its width gives its x position: for
    // "Lv", 5 - 4 = 1.
    const int second = Buffer::GetTextExtent(font, pair).x - s.Width(pair.back());
    if (pair.size() == 2) {
      EXPECT_LE(second, s.Width(pair[0]));
    }
    // Every set pixel of the second glyph must lie to the right of the first glyph's set pixels in
    // the same row and in the rows directly above and below.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 4; ++x)
        for (int y2 = std::max(0, y - 1); y2 <= std::min(4, y + 1); ++y2)
          for (int x2 = 0; x2 < 4; ++x2)
            if (s.Set(pair.back(), x2, y2) && s.Set(pair[0], x, y)) {
              EXPECT_GT(second + x2, x) << x << "," << y;
            }
  }
}

TEST(RasterFont, GlyphsAreClippedAtEveryEdge) {
  RFont font = Font("Pixel", 12, -1);
  // The first four cross one edge each, the next two a corner, and the last two lie wholly
  // outside. At y = -7, for instance, only the lowest 5 of the 12 rows remain.
  const Pair<int> positions[] = {{-5, 2},  {25, 2},  {5, -7},  {5, 13},
                                 {-4, -4}, {26, 14}, {-40, 0}, {0, 30}};
  for (const Pair<int>& at : positions) {
    SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
    PlacedBuffer drawn(30, 20, 0, 0), expected(30, 20, 0, 0);
    drawn.view.Box(drawn.view.Bounds(), 0);
    expected.view.Box(expected.view.Bounds(), 0);
    drawn.view.OutText(font, at, "KW", 0xFF00FF00);
    ReferenceText(expected.view, kPixel12, at, "KW", 0xFF00FF00);
    ASSERT_EQ(Pixels(drawn.view), Pixels(expected.view));
  }
}

TEST(RasterFont, DamagedSizesFallBackToTheSystemFont) {
  for (const auto& [face, bytes] : DamagedFonts()) {
    SCOPED_TRACE(face);
    RFont font = Font(face);
    ASSERT_EQ(font.GetName(), face);
    // The first attempt throws and marks the registry entry, which outlives this font. Another
    // test that prepared one of these faces earlier in the process would use up the throw expected
    // here.
    EXPECT_THROW(font.Prepare(), EStreamError);
    EXPECT_TRUE(font.Entry()->unusable);
    font.Prepare();  // marked: no second attempt
    EXPECT_EQ(Buffer::GetTextExtent(font, "Hi"), Buffer::GetTextExtent(FontDesc(), "Hi"));
    PlacedBuffer drawn(60, 30), expected(60, 30);
    drawn.view.Box(drawn.view.Bounds(), 0);
    expected.view.Box(expected.view.Bounds(), 0);
    drawn.view.OutText(font, {1, 1}, "Hi", 7);
    expected.view.OutText(FontDesc(), {1, 1}, "Hi", 7);
    EXPECT_EQ(Pixels(drawn.view), Pixels(expected.view));
  }
  RFont none;  // no face at all
  EXPECT_EQ(Buffer::GetTextExtent(none, "Hi"), Buffer::GetTextExtent(FontDesc(), "Hi"));
}

TEST(RasterFont, CopiesShareTheLoadedGlyphsUntilTheLastUserLeaves) {
  RFont a = Font("Coded", 12);
  a.Prepare();
  RFontEntry* entry = a.Entry();
  ASSERT_TRUE(entry->loaded);
  {
    RFont b = a;
    // The exact counts hold only while no other font in the process uses Coded at size 12.
    EXPECT_EQ(entry->useCount, 2);
    b = b;
    a = b;  // the entry held already: never released in between
    EXPECT_TRUE(entry->loaded);
    EXPECT_EQ(entry->useCount, 2);
  }
  EXPECT_EQ(entry->useCount, 1);
  EXPECT_TRUE(entry->loaded);
  // Changing size gives up the last use of the 12 entry, which frees its glyphs. The entry itself
  // stays in the registry, so the pointer can still be read.
  a.SetSize(8);
  EXPECT_EQ(entry->useCount, 0);
  EXPECT_FALSE(entry->loaded);
  EXPECT_TRUE(entry->bitmaps.empty());
}

}  // namespace

}  // namespace rasterkit
