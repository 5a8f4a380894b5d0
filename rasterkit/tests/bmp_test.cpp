// BMP reader and writer: files from netpbm and ImageMagick decode to their pixels, our files
// decode in both, hand-made run-length and bit-field fixtures, damaged headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "rasterkit/bmp.h"
#include "support/format_io.h"

namespace rasterkit {

// Declared outside the unnamed namespace below; inside it, the name would mean a different
// function, local to this translation unit.
GFXFile& BMPFormat();

namespace {

using namespace testsupport;

// A bottom-to-top DIB file with a 40-byte header; masks are written for compression 3.
std::vector<uint8_t> DibFile(int32_t w, int32_t h, int bits, uint32_t compression,
                             const std::vector<uint32_t>& palette, const std::vector<uint8_t>& data,
                             std::vector<uint32_t> masks = {}, uint32_t coloursUsed = 0) {
  // The pixels start after 14 bytes of file header, 40 of bitmap header and 4 per mask and palette
  // entry: sixteen colours and no masks give 54 + 64 = 118.
  const uint32_t offset = 54 + 4 * (masks.size() + palette.size());
  ByteWriter f;
  f.text("BM").le32(offset + data.size()).le32(0).le32(offset);
  // A negative h is stored in two's complement and marks a top-to-bottom file. The data goes in as
  // given, so callers must pad uncompressed rows to four bytes themselves.
  f.le32(40).le32(w).le32(h).le16(1).le16(bits).le32(compression).le32(data.size());
  f.le32(0).le32(0).le32(coloursUsed).le32(0);
  // The masks must come directly after the header and before the palette, where a reader of a
  // 40-byte header looks for them.
  for (uint32_t m : masks) f.le32(m);
  for (uint32_t p : palette) f.le32(p);
  return f.append(data).bytes;
}

// Pixels are listed top row first as 0xRRGGBB, whatever the row order of the file they are
// compared with.
RgbImage Image(int w, int h, std::vector<uint32_t> pixels) {
  return RgbImage{w, h, std::move(pixels)};
}

struct ReferenceCase {
  const char* label;
  int colours;
  const char* writer;  // shell command turning in.ppm into out.bmp
};

// Each tool encodes the same kind of picture, a reference decoder turns the file back into pixels,
// and the library must agree with that decoder exactly. The colour counts of the palette cases fit
// their depth, at most 2, 16 or 256.
TEST(BmpReader, DecodesFilesOfTheReferenceToolsLikeTheirDecoders) {
  const ReferenceCase cases[] = {
      {"netpbm 1 bit", 2, "ppmtobmp -bpp=1 in.ppm > out.bmp"},
      {"netpbm 4 bits", 16, "ppmtobmp -bpp=4 in.ppm > out.bmp"},
      {"netpbm 8 bits", 200, "ppmtobmp -bpp=8 in.ppm > out.bmp"},
      {"netpbm 24 bits", 5000, "ppmtobmp -bpp=24 in.ppm > out.bmp"},
      {"netpbm OS/2 1 bit", 2, "ppmtobmp -os2 -bpp=1 in.ppm > out.bmp"},
      {"netpbm OS/2 4 bits", 16, "ppmtobmp -os2 -bpp=4 in.ppm > out.bmp"},
      {"netpbm OS/2 8 bits", 256, "ppmtobmp -os2 -bpp=8 in.ppm > out.bmp"},
      {"netpbm OS/2 24 bits", 5000, "ppmtobmp -os2 -bpp=24 in.ppm > out.bmp"},
      {"ImageMagick RLE8", 200, "convert in.ppm -type palette -compress RLE BMP3:out.bmp"},
      {"ImageMagick RLE8 few colours", 5,
       "convert in.ppm -type palette -compress RLE BMP3:out.bmp"},
      {"ImageMagick BMP3 24 bits", 5000, "convert in.ppm BMP3:out.bmp"},
      {"ImageMagick BMP2", 5000, "convert in.ppm BMP2:out.bmp"},
      {"ImageMagick 5-6-5 bit fields", 5000,
       "convert in.ppm -define bmp:subtype=RGB565 BMP:out.bmp"},
      {"ImageMagick 5-5-5 bit fields", 5000,
       "convert in.ppm -define bmp:subtype=RGB555 BMP:out.bmp"},
      {"ImageMagick 32 bits with alpha", 5000, "convert in.ppm -alpha set BMP:out.bmp"},
  };
  ScratchDir dir;
  uint32_t seed = 1;
  for (const ReferenceCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A width of 37 makes rows need padding at 1, 4, 8, 16 and 24 bits: 37 one-bit pixels fill 5
    // bytes of 8, and 37 three-byte pixels fill 111 of 112.
    WritePpm(dir / "in.ppm", MakePicture(37, 19, c.colours, seed++));
    std::string cmd = c.writer;
    for (const char* name : {"in.ppm", "out.bmp"}) {
      // Only the first occurrence is replaced, so a writer command must name each file once. A
      // command lacking one would make replace throw std::out_of_range.
      const size_t at = cmd.find(name);
      cmd.replace(at, std::string(name).size(), dir / name);
    }
    ASSERT_TRUE(testsupport::Run(cmd));
    // ImageMagick decodes its RLE8 rows, which run on into the row padding (bmptopnm
    // refuses them), and its bit-field files: bmptopnm widens 5- and 6-bit channels by
    // truncating c * 255 / max, where rounding (and bit repetition) gives one more.
    const bool magick =
        cmd.find("RLE") != std::string::npos || cmd.find("subtype") != std::string::npos;
    // The slash binds tighter than the plus, so the path is built first and then joined to the
    // command text.
    const RgbImage expected =
        DecodeWith(magick ? "convert BMP:" + dir / "out.bmp" + " -depth 8 ppm:-"
                          : "bmptopnm " + dir / "out.bmp",
                   dir);
    // Checked before the comparison so that a reference decoder yielding nothing useful stops the
    // test instead of being taken as the expectation.
    ASSERT_EQ(expected.width, 37);
    EXPECT_EQ(LoadFile(BMPFormat(), dir / "out.bmp"), expected);
  }
}

TEST(BmpWriter, FilesDecodeToTheSourcePixelsInBothReferences) {
  // The compression column is the value expected in the header. It shows the rule under test: a
  // name ending in .rle, in either case, selects run-length coding at 4 and 8 bits, while 1 and 24
  // bits stay uncompressed.
  struct Case {
    int bits;
    int colours;
    const char* name;
    uint32_t compression;
  } cases[] = {{1, 2, "a.bmp", 0},     {4, 16, "b.bmp", 0},   {8, 256, "c.bmp", 0},
               {24, 4000, "d.bmp", 0}, {4, 16, "e.rle", 2},   {8, 256, "f.RLE", 1},
               {8, 3, "g.rle", 1},     {24, 300, "h.rle", 0}, {1, 2, "i.rle", 0}};
  ScratchDir dir;
  std::vector<RgbImage> pictures;
  std::vector<std::string> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This reference is used only within one pass, since the next emplace_back may move the
    // pictures. The 4-bit cases b.bmp and e.rle get the same seed, 4 * 7 + 16 = 44, as do the full
    // 8-bit ones with 312.
    const RgbImage& picture = pictures.emplace_back(
        MakePicture(61, 13, c.colours, static_cast<uint32_t>(c.bits * 7 + c.colours)));
    const std::string path = dir / c.name;
    written.push_back("BMP:" + path);
    ASSERT_TRUE(SaveFile(BMPFormat(), picture, path, c.bits));
    const std::vector<uint8_t> file = ReadBytes(path);
    // The fields read below lie within the first 54 bytes, so a shorter file has to end the test
    // here.
    ASSERT_GE(file.size(), 54u);
    // Offset 30 holds the compression, 2 the file size, 34 the size of the pixel data and 10 its
    // start. The last two must add up to the file's real length.
    EXPECT_EQ(GetLE32(file.data() + 30), c.compression);
    EXPECT_EQ(GetLE32(file.data() + 2), file.size());
    EXPECT_EQ(GetLE32(file.data() + 34), file.size() - GetLE32(file.data() + 10));
    EXPECT_EQ(DecodeWith("bmptopnm " + path, dir), picture);
    EXPECT_EQ(LoadFile(BMPFormat(), path), picture);
  }
  // ImageMagick decodes the files together after the loop; pictures, written and cases share one
  // order, so index i means the same case in each.
  const std::vector<RgbImage> magick = DecodeAllWithMagick(written, dir);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(magick[i], pictures[i]) << cases[i].name;
}

TEST(BmpWriter, Rle8BreaksLongLiteralStretchesAt255) {
  RgbImage picture{300, 1, {}};
  // Neighbouring pixels always differ, even at the wrap from 255 to 0, so there is no run to
  // encode and the row has to be written as literals. The wrap also keeps the picture within 256
  // colours.
  for (int x = 0; x < 300; ++x) picture.pixels.push_back(static_cast<uint32_t>(x % 256) * 0x010101);
  ScratchDir dir;
  ASSERT_TRUE(SaveFile(BMPFormat(), picture, dir / "row.rle", 8));
  const std::vector<uint8_t> file = ReadBytes(dir / "row.rle");
  const size_t data = GetLE32(file.data() + 10);
  // The 300 pixels split into 255 and 45. Each stretch has a two-byte prefix and, being odd, one
  // pad byte; two closing codes of two bytes end the line and the bitmap, 310 bytes in all.
  ASSERT_EQ(file.size(), data + 2 + 255 + 1 + 2 + 45 + 1 + 2 + 2);
  EXPECT_EQ(file[data], 0);
  EXPECT_EQ(file[data + 1], 255);
  // The second stretch begins after the first one's prefix, 255 pixels and pad byte, that is 258
  // bytes into the data.
  EXPECT_EQ(file[data + 2 + 255 + 1], 0);
  EXPECT_EQ(file[data + 2 + 255 + 2], 45);
  EXPECT_EQ(LoadFile(BMPFormat(), dir / "row.rle"), picture);
}

// Palette used by the run-length fixtures: index i is the colour 0x10101 * i.
std::vector<uint32_t> GreyPalette(int n) {
  std::vector<uint32_t> p;
  for (int i = 0; i < n; ++i) p.push_back(0x010101u * static_cast<uint32_t>(i));
  return p;
}

TEST(BmpReader, Rle8Fixtures) {
  const uint32_t g = 0x010101;
  // A pair is a count and a palette index; after a zero count, 0 ends the line, 1 ends the bitmap,
  // 2 moves right and up, and 3 or more announces literals padded to an even length. Data runs
  // from the bottom row up. In the delta case, one pixel of 9 leaves the pen at x = 1, the move by
  // (2, 1) takes it to x = 3 in the middle row, and 8 lands there.
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    std::vector<uint32_t> expected;  // 4 x 3, top row first
  } cases[] = {
      {"runs, absolute run with pad, pixels past the row's end dropped until end of line",
       {4, 1, 3, 9, 0, 0, /**/ 0, 3, 2, 3, 4, 0, 1, 5, 0, 0, /**/ 2, 6, 2, 7, 0, 1},
       {6 * g, 6 * g, 7 * g, 7 * g, 2 * g, 3 * g, 4 * g, 5 * g, 1 * g, 1 * g, 1 * g, 1 * g}},
      {"delta skips pixels and rows, early end of bitmap",
       {1, 9, 0, 2, 2, 1, 1, 8, 0, 1},
       {0, 0, 0, 0, 0, 0, 0, 8 * g, 9 * g, 0, 0, 0}},
      {"runs longer than the row are cut, end of line ends short rows",
       {9, 3, 0, 0, 1, 4, 0, 0, 0, 0, 0, 1},
       {0, 0, 0, 0, 4 * g, 0, 0, 0, 3 * g, 3 * g, 3 * g, 3 * g}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(4, 3, 8, 1, GreyPalette(16), c.data)),
              Image(4, 3, c.expected));
  }
}

// Delta and end codes may leave any part of an RLE bitmap alone, but beyond 2^24 pixels
// the file must hold a byte of data per 128 further pixels: a few bytes ending the bitmap
// at once must not cost a gigabyte.
TEST(BmpReader, RleBitmapsNoLargerThanTheirDataCanFill) {
  const std::vector<uint8_t> endAtOnce = {0, 1};
  for (uint32_t compression : {1u, 2u}) {
    SCOPED_TRACE(compression == 1 ? "RLE8" : "RLE4");
    const int bits = compression == 1 ? 8 : 4;
    // 9221 x 14850 is 136,931,850 pixels, 120,154,634 beyond 2^24, which calls for roughly 938,700
    // bytes of data where the file has two.
    const std::vector<uint8_t> refused =
        DibFile(9221, 14850, bits, compression, GreyPalette(16), endAtOnce);
    EXPECT_THROW(LoadBytes(BMPFormat(), refused), EInvalidImage);
    // 4096 x 4096 is exactly 2^24 pixels, the largest size that needs no data in proportion, so
    // the same two bytes are accepted.
    const RgbImage empty =
        LoadBytes(BMPFormat(), DibFile(4096, 4096, bits, compression, GreyPalette(16), endAtOnce));
    // The width is asserted first because back() on an empty picture would be undefined.
    ASSERT_EQ(empty.width, 4096);
    EXPECT_EQ(empty.pixels.back(), 0u);
  }
}

TEST(BmpReader, Rle4Fixtures) {
  const uint32_t g = 0x010101;
  // A run alternates the two nibbles of its byte, high one first: 5, 0x12 paints 1 2 1 2 1.
  // Literals take half a byte each and are padded to an even number of bytes, so five nibbles fill
  // three bytes plus one of padding, while three nibbles fit in two with none.
  struct Case {
    const char* label;
    std::vector<uint8_t> data;
    std::vector<uint32_t> expected;  // 5 x 2, top row first
  } cases[] = {
      {"alternating nibbles, absolute run padded to a word",
       {5, 0x12, 0, 0, /**/ 0, 3, 0x34, 0x50, 2, 0x66, 0, 1},
       {3 * g, 4 * g, 5 * g, 6 * g, 6 * g, 1 * g, 2 * g, 1 * g, 2 * g, 1 * g}},
      {"absolute run of 5 nibbles padded, delta moves right, end of bitmap keeps the row",
       {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 2, 3, 0, 1, 0x70, 0, 1},
       {0, 0, 0, 7 * g, 0, 1 * g, 2 * g, 3 * g, 4 * g, 5 * g}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(5, 2, 4, 2, GreyPalette(16), c.data)),
              Image(5, 2, c.expected));
  }
}

// An end of bitmap before the top row leaves every pixel not yet written at palette entry
// 0, which here is not black, as ImageMagick decodes it too.
TEST(BmpReader, RleEndingEarlyLeavesTheRestAtPaletteEntryZero) {
  // Entry 0 is a visible colour so that a reader which merely clears its pixels to black fails
  // these cases.
  const uint32_t zero = 0x3366CC, one = 0xF0E0D0, two = 0x102030;
  const std::vector<uint32_t> palette = {zero, one, two};
  // In the halfway cases the bottom row is filled with entry 2, the middle row receives one or two
  // pixels of entry 1, and the end code leaves the remainder of that row and the whole top row at
  // entry 0.
  struct Case {
    const char* label;
    int bits;
    uint32_t compression;
    std::vector<uint8_t> data;
    std::vector<uint32_t> expected;  // 4 x 3, top row first
  } cases[] = {
      {"RLE8 ends after the bottom row", 8, 1, {4, 1, 0, 0, 0, 1},
       {zero, zero, zero, zero, zero, zero, zero, zero, one, one, one, one}},
      {"RLE8 ends halfway through the middle row", 8, 1, {4, 2, 0, 0, 2, 1, 0, 1},
       {zero, zero, zero, zero, one, one, zero, zero, two, two, two, two}},
      {"RLE8 ends at once", 8, 1, {0, 1}, std::vector<uint32_t>(12, zero)},
      {"RLE4 ends after the bottom row", 4, 2, {4, 0x12, 0, 0, 0, 1},
       {zero, zero, zero, zero, zero, zero, zero, zero, one, two, one, two}},
      {"RLE4 ends halfway through the middle row", 4, 2, {4, 0x22, 0, 0, 1, 0x10, 0, 1},
       {zero, zero, zero, zero, one, zero, zero, zero, two, two, two, two}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The colours-used field is filled in because the palette has three entries, fewer than the
    // 256 or 16 that a zero there would stand for.
    const std::vector<uint8_t> file =
        DibFile(4, 3, c.bits, c.compression, palette, c.data, {}, uint32_t(palette.size()));
    WriteBytes(dir / "early.bmp", file);
    const RgbImage reference =
        DecodeWith("convert BMP:" + dir / "early.bmp" + " -depth 8 ppm:- 2>/dev/null", dir);
    // The expectation is checked against the reference decoder first, so a wrong table entry shows
    // up apart from a wrong reader.
    EXPECT_EQ(reference, Image(4, 3, c.expected));
    EXPECT_EQ(LoadBytes(BMPFormat(), file), Image(4, 3, c.expected));
  }
}

TEST(BmpReader, BothVerticalOrdersOf32BitBitmaps) {
  // Two rows: top 0x112233 0x445566, bottom 0x778899 0xAABBCC; flag bytes are cleared.
  const std::vector<uint8_t> bottomUp = {0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0,
                                         0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0};
  // The same two rows in the opposite order, paired with a height of -2 below; both files must
  // give the same picture.
  const std::vector<uint8_t> topDown = {0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0,
                                        0x99, 0x88, 0x77, 0xFF, 0xCC, 0xBB, 0xAA, 0};
  const RgbImage expected = Image(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC});
  EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(2, 2, 32, 0, {}, bottomUp)), expected);
  EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(2, -2, 32, 0, {}, topDown)), expected);
  // Explicit masks name the three colour bytes and leave the fourth uncovered, so it must vanish
  // just as in the uncompressed case.
  EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(2, -2, 32, 3, {}, topDown, {0xFF0000, 0xFF00, 0xFF})),
            expected);
}

TEST(BmpReader, BitFieldMasks) {
  // Narrow channels are widened to the full range: in 0x0821 the 5-bit ones become 8 and the 6-bit
  // one becomes 4, and the 4-bit 0xA becomes 0xAA. Wide ones keep their top eight bits, so the
  // 10-bit 0x2AA gives 0xAA. A zero mask yields a channel of 0.
  struct Case {
    const char* label;
    int bits;
    uint32_t compression;
    std::vector<uint32_t> masks;
    uint32_t value;
    uint32_t expected;
  } cases[] = {
      {"16 bits uncompressed is 5-5-5, bit 15 becomes flag bit 24", 16, 0, {}, 0xFFFF, 0x01FFFFFF},
      {"5-5-5 masks", 16, 3, {0x7C00, 0x03E0, 0x001F}, 0x7C1F, 0xFF00FF},
      {"5-6-5 white", 16, 3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xFFFFFF},
      {"5-6-5 low bits", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x0821, 0x080408},
      {"4-4-4 masks", 16, 3, {0x0F00, 0x00F0, 0x000F}, 0x0A5F, 0xAA55FF},
      {"32 bits 10-10-10",
       32,
       3,
       {0x3FF00000, 0x000FFC00, 0x000003FF},
       (0x2AAu << 20) | (0x155u << 10) | 0x3FF,
       0xAA55FF},
      {"32 bits swapped masks", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00123456, 0x563412},
      {"32 bits shifted 8-bit channels",
       32,
       3,
       {0xFF000000, 0x00FF0000, 0x0000FF00},
       0x12345678,
       0x123456},
      {"32 bits missing blue", 32, 3, {0xFF0000, 0xFF00, 0}, 0x123456, 0x123400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ByteWriter px;
    if (c.bits == 16) {
      // One 16-bit pixel fills half of the four-byte row, so two zero bytes follow; a 32-bit pixel
      // needs no padding.
      px.le16(c.value).le16(0);
    } else {
      px.le32(c.value);
    }
    EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(1, 1, c.bits, c.compression, {}, px.bytes, c.masks)),
              Image(1, 1, {c.expected}));
  }
}

// Indices are packed from the high bits down: 0x40 at one bit per pixel reads as entries 0 and 1,
// and 0xF1 at four bits as entries 15 and 1.
TEST(BmpReader, PaletteSizes) {
  // 1 bit without a colours-used value: two entries; 4 bits: sixteen.
  EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(2, 1, 1, 0, {0x123456, 0xABCDEF}, {0x40, 0, 0, 0})),
            Image(2, 1, {0x123456, 0xABCDEF}));
  EXPECT_EQ(LoadBytes(BMPFormat(), DibFile(2, 1, 4, 0, GreyPalette(16), {0xF1, 0, 0, 0})),
            Image(2, 1, {0x0F0F0F, 0x010101}));
  // A colours-used value beyond 256 reads 256 entries and no more.
  EXPECT_EQ(
      LoadBytes(BMPFormat(), DibFile(1, 1, 8, 0, GreyPalette(256), {255, 0, 0, 0}, {}, 100000)),
      Image(1, 1, {0xFFFFFF}));
}

TEST(BmpReader, CoreHeaderWithThreeBytePalette) {
  ByteWriter f;
  // The sum spells out the layout: file header 14, core header 12, two palette entries of 3 bytes,
  // one row of 4. The pixels therefore start at 32, right behind a palette much shorter than the
  // 256 entries 8 bits allow.
  f.text("BM").le32(14 + 12 + 6 + 4).le32(0).le32(14 + 12 + 6);
  // This header stores width and height in 16 bits and has no compression or colours-used field.
  f.le32(12).le16(3).le16(1).le16(1).le16(8);
  // Entries are blue, green, red without a fourth byte, so the first one is 0x102030.
  f.u8({0x30, 0x20, 0x10, 0xCC, 0xBB, 0xAA});
  f.u8({1, 0, 1, 0});
  EXPECT_EQ(LoadBytes(BMPFormat(), f.bytes), Image(3, 1, {0xAABBCC, 0x102030, 0xAABBCC}));
}

// The 3 x 3 file must fill only the 2 x 2 pixels the buffer has, taken from the top left. Since
// the file stores its bottom row first, the rows kept are the last two in the data, 3 above 2.
TEST(BmpReader, ClipsToAnExistingSmallerBuffer) {
  const std::vector<uint8_t> rle = {3, 1, 0, 0, 3, 2, 0, 0, 3, 3, 0, 1};  // rows 1, 2, 3 bottom up
  const std::vector<uint8_t> raw = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
  for (uint32_t compression : {1u, 0u}) {
    SCOPED_TRACE(compression);
    Buffer image;
    image.Alloc(Pair<int>(2, 2));
    // Two opposite corners start with a value absent from the palette, so pixels left unwritten
    // would be noticed.
    image.At(0, 0) = image.At(1, 1) = 0xDEAD;
    const std::vector<uint8_t> file =
        DibFile(3, 3, 8, compression, GreyPalette(4), compression ? rle : raw);
    TMemoryStream in(file.data(), file.size());
    ASSERT_TRUE(LoadInto(BMPFormat(), in, image));
    EXPECT_EQ(ToRgb(image), Image(2, 2, {0x030303, 0x030303, 0x020202, 0x020202}));
  }
}

TEST(BmpReader, BitmapFromStreamTakesAHeaderInMemory) {
  ByteWriter info;
  // No file header precedes this one, and the stream holds nothing but pixel data. The height of
  // -1 marks one top-down row: two pixels of 3 bytes, padded to 8.
  info.le32(40).le32(2).le32(-1).le16(1).le16(24).le32(0).le32(0).le32(0).le32(0).le32(0).le32(0);
  const std::vector<uint8_t> pixels = {0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0, 0};
  TMemoryStream in(pixels.data(), pixels.size());
  Buffer image;
  ASSERT_TRUE(BitmapFromStream(image, info.bytes, &in, nullptr));
  EXPECT_EQ(ToRgb(image), Image(2, 1, {0x010203, 0x040506}));
}

TEST(BmpReader, TestStreamDescribesTheFile) {
  // The caller provides room for 256 entries of 3 bytes, and the descriptor must still point at
  // this array after the test.
  uint8_t palette[768] = {};
  GFXFileDesc desc;
  desc.palette = palette;
  // The results tell three cases apart: 1 for a readable bitmap, -1 for a bitmap that cannot be
  // loaded, 0 for another format. The 40 data bytes are five rows of 7 pixels padded to 8, and the
  // height of -5 is reported as 5.
  EXPECT_EQ(
      TestBytes(BMPFormat(), DibFile(7, -5, 8, 0, GreyPalette(2), std::vector<uint8_t>(40)), &desc),
      1);
  EXPECT_EQ(desc.width, 7);
  EXPECT_EQ(desc.height, 5);
  EXPECT_TRUE(desc.indexed);
  EXPECT_EQ(desc.bitsPerPixel, 8);
  EXPECT_EQ(desc.imageCount, 1);
  EXPECT_EQ(desc.palette, palette);
  // Run-length coding does not go with 24 bits; the reused descriptor must drop its image count
  // from 1 to 0.
  EXPECT_EQ(TestBytes(BMPFormat(), DibFile(7, 5, 24, 1, {}, {}), &desc), -1);
  EXPECT_EQ(desc.imageCount, 0);
  // A sound header with no pixel data behind it is refused as well, here without a descriptor to
  // fill.
  EXPECT_EQ(TestBytes(BMPFormat(), DibFile(7, 5, 24, 0, {}, {})), -1);
  EXPECT_EQ(TestBytes(BMPFormat(), {'P', '6', ' ', '1', ' ', '1'}, &desc), 0);
}

TEST(BmpReader, DamagedHeadersAreInvalidImages) {
  const std::vector<uint8_t> good = DibFile(2, 2, 8, 0, GreyPalette(2), std::vector<uint8_t>(8));
  // Works on a copy of the good file, so a patched case differs from it in one field only. The
  // replacement overwrites in place and must fit inside the file, because copy does not extend it.
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> f = good;
    std::copy(bytes.begin(), bytes.end(), f.begin() + static_cast<ptrdiff_t>(at));
    return f;
  };
  auto le32 = [](uint32_t v) { return ByteWriter().le32(v).bytes; };
  // Offsets are those of the file: 10 the pixel start, 14 the header size, 18 the width, 22 the
  // height, 26 the planes, 28 the depth, 30 the compression. With 3000 rows of 4 bytes the file
  // would need 12,000 bytes of pixels and has 8.
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
  } cases[] = {
      {"no magic", patched(0, {'B', 'A'})},
      {"header size 20", patched(14, le32(20))},
      {"header size near 4 GB", patched(14, le32(0xFFFFFFF0))},
      {"two planes", patched(26, {2, 0})},
      {"7 bits", patched(28, {7, 0})},
      {"RLE4 with 8 bits", patched(30, le32(2))},
      {"compression 4", patched(30, le32(4))},
      {"width 0", patched(18, le32(0))},
      {"negative width", patched(18, le32(static_cast<uint32_t>(-2)))},
      {"height 0", patched(22, le32(0))},
      {"height INT_MIN", patched(22, le32(0x80000000))},
      {"width beyond the limit", patched(18, le32(70000))},
      {"more pixels than the limit", DibFile(65535, 5000, 8, 1, GreyPalette(2), {0, 1})},
      {"rows the file cannot hold", patched(22, le32(3000))},
      {"pixel offset inside the header", patched(10, le32(40))},
      {"pixel offset beyond the file", patched(10, le32(0xFFFFFF00))},
      {"top-down RLE", DibFile(2, -2, 8, 1, GreyPalette(2), {0, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(LoadBytes(BMPFormat(), c.file), EInvalidImage);
  }
  // Data that simply ends early is a read error.
  std::vector<uint8_t> shortRle = DibFile(4, 4, 8, 1, GreyPalette(2), {4, 1, 0, 0});
  EXPECT_THROW(LoadBytes(BMPFormat(), shortRle), EReadError);
}

}  // namespace

}  // namespace rasterkit
