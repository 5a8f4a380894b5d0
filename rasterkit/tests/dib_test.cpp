// DIBs in one memory block: the colour-table length, and the checked layout that keeps
// hostile headers (sizes, signs, counts, masks) from reading outside the block.
#include <gtest/gtest.h>

#include <climits>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/gfxfiles.h"
#include "support/format_io.h"

namespace rasterkit {
namespace {

using namespace testsupport;

// The size field of 40 is what the writes add up to: 20 bytes up to the compression field, then
// five 32-bit fields. Width and height are stored by their two's complement pattern, so a test can
// pass a negative or INT_MIN size and the reader sees the same sign again.
std::vector<uint8_t> InfoHeader(int32_t w, int32_t h, int bits, uint32_t compression = 0,
                                uint32_t imageSize = 0, uint32_t used = 0) {
  ByteWriter f;
  f.le32(40)
      .le32(static_cast<uint32_t>(w))
      .le32(static_cast<uint32_t>(h))
      .le16(1)
      .le16(bits)
      .le32(compression);
  f.le32(imageSize).le32(0).le32(0).le32(used).le32(0);
  return f.bytes;
}

// The short header keeps width and height in 16 bits and has no fields for compression, image size
// or colours used: 4 + 4 * 2 = 12 bytes. Its colour count can therefore come from the bit count
// alone.
std::vector<uint8_t> CoreHeader(int w, int h, int bits) {
  ByteWriter f;
  f.le32(12).le16(w).le16(h).le16(1).le16(bits);
  return f.bytes;
}

// A colours-used value of 0 means the full table for the bit count, so 4 bits give 2^4 = 16
// entries. A value from 1 to 256 is taken as it is, even at 24 bits, where a table is not needed
// to read the pixels. Above 256 the count becomes 0 and is not clamped to 256; this covers 257,
// 2^32-1 and the 512 that 9 bits would give.
TEST(DibColorCount, FollowsTheHeaderKindBitCountAndColoursUsed) {
  const struct {
    const char* label;
    std::vector<uint8_t> header;
    int expected;
  } cases[] = {
      {"core 1 bit", CoreHeader(1, 1, 1), 2},
      {"core 8 bits", CoreHeader(1, 1, 8), 256},
      {"core 24 bits", CoreHeader(1, 1, 24), 0},
      {"core 32 bits", CoreHeader(1, 1, 32), 0},
      {"info 4 bits, used 0", InfoHeader(1, 1, 4), 16},
      {"info 8 bits, used 0", InfoHeader(1, 1, 8), 256},
      {"info 8 bits, used 17", InfoHeader(1, 1, 8, 0, 0, 17), 17},
      {"info 24 bits, used 0", InfoHeader(1, 1, 24), 0},
      {"info 24 bits, used 12", InfoHeader(1, 1, 24, 0, 0, 12), 12},
      {"info 16 bits", InfoHeader(1, 1, 16), 0},
      {"info 9 bits: 512 above 256", InfoHeader(1, 1, 9), 0},
      {"info 32 bits", InfoHeader(1, 1, 32), 0},
      {"info used 256", InfoHeader(1, 1, 8, 0, 0, 256), 256},
      {"info used 257 above 256", InfoHeader(1, 1, 8, 0, 0, 257), 0},
      {"info used 2^32-1", InfoHeader(1, 1, 8, 0, 0, 0xFFFFFFFF), 0},
      {"too short", {40, 0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DibColorCount(c.header), c.expected) << c.label;
}

// A packed DIB: header, extra (masks), palette, bits.
std::vector<uint8_t> Packed(std::vector<uint8_t> header, const std::vector<uint32_t>& table,
                            const std::vector<uint8_t>& bits,
                            const std::vector<uint32_t>& masks = {}) {
  ByteWriter f;
  f.append(header);
  // Masks come straight after the header and before the colour table. With a 40-byte header and
  // three masks the pixels start at 40 + 12 = 52, the offset the bit-field case expects.
  for (uint32_t m : masks) f.le32(m);
  // Each entry takes four bytes, which suits the 40-byte header only. The core case needs
  // three-byte entries and so builds its block by hand.
  for (uint32_t c : table) f.le32(c);
  return f.append(bits).bytes;
}

TEST(ValidateDib, LaysOutHeaderTableAndBitsOfGoodBlocks) {
  // 3 x 2, 24 bits: rows of 9 bytes padded to 12; size 0 means computed.
  const std::vector<uint8_t> bits24(24, 0x11);
  const struct {
    const char* label;
    std::vector<uint8_t> block;
    // Here header counts every byte before the pixels, table and masks included: 40 + 256 * 4 =
    // 1064 when colours used is 0, and 40 + 2 * 4 = 48 for two entries. At 8 bits a row of 3
    // pixels is padded to 4 bytes, so two rows make 8.
    size_t header, bits;
  } cases[] = {
      {"24 bits, size 0: padded rows", Packed(InfoHeader(3, 2, 24), {}, bits24), 40, 24},
      {"24 bits top-down", Packed(InfoHeader(3, -2, 24), {}, bits24), 40, 24},
      {"8 bits, used 0: 256 entries",
       Packed(InfoHeader(3, 2, 8), std::vector<uint32_t>(256), std::vector<uint8_t>(8)), 40 + 1024,
       8},
      {"8 bits, used 2",
       Packed(InfoHeader(3, 2, 8, 0, 0, 2), {0, 0xFFFFFF}, std::vector<uint8_t>(8)), 48, 8},
      {"bit fields after a 40-byte header",
       Packed(InfoHeader(1, 1, 32, 3), {}, {1, 2, 3, 4}, {0xFF0000, 0xFF00, 0xFF}), 52, 4},
      {"declared image size shorter than the block",
       Packed(InfoHeader(3, 2, 24, 0, 20), {}, bits24), 40, 20},
      {"core 1 bit: 3-byte entries",
       [] {
         // The pixels start at 12 + 2 * 3 = 18. Eight 1-bit pixels fill one byte, and padding
         // brings the row to 4.
         ByteWriter f;
         f.append(CoreHeader(8, 1, 1)).u8({0, 0, 0, 255, 255, 255}).u8({0xAA, 0, 0, 0});
         return f.bytes;
       }(),
       18, 4},
  };
  for (const auto& c : cases) {
    const DibLayout layout = ValidateDib(c.block);
    // Addresses are compared, not contents: both spans must point into the caller's block, so that
    // block has to outlive the layout.
    EXPECT_EQ(layout.header.data(), c.block.data()) << c.label;
    EXPECT_EQ(layout.header.size(), c.header) << c.label;
    EXPECT_EQ(layout.bits.data(), c.block.data() + c.header) << c.label;
    EXPECT_EQ(layout.bits.size(), c.bits) << c.label;
  }
}

TEST(ValidateDib, RefusesHeadersThatDoNotFitTheirBlock) {
  // These 24 bytes are exactly what a 3 x 2 image at 24 bits needs. A row that keeps this size and
  // changes one field is thus refused for that field and not for a lack of pixels.
  const std::vector<uint8_t> bits24(24);
  const struct {
    const char* label;
    std::vector<uint8_t> block;
  } cases[] = {
      {"empty", {}},
      {"header size 20",
       [] {
         auto h = InfoHeader(1, 1, 24);
         // Only the low byte of the little-endian size field changes. The block now claims a
         // 20-byte header, which is neither the 12-byte nor the 40-byte kind.
         h[0] = 20;
         return Packed(h, {}, std::vector<uint8_t>(4));
       }()},
      {"header size past the block",
       [] {
         auto h = InfoHeader(1, 1, 24);
         // The block holds 40 + 4 = 44 bytes, so a header of 200 would end far outside it.
         h[0] = 200;
         return Packed(h, {}, std::vector<uint8_t>(4));
       }()},
      {"bits one byte short", Packed(InfoHeader(3, 2, 24), {}, std::vector<uint8_t>(23))},
      {"image size past the block", Packed(InfoHeader(3, 2, 24, 0, 25), {}, bits24)},
      {"image size 2^32-1", Packed(InfoHeader(3, 2, 24, 0, 0xFFFFFFFF), {}, bits24)},
      {"height INT_MIN", Packed(InfoHeader(3, INT_MIN, 24), {}, bits24)},
      {"width negative", Packed(InfoHeader(-3, 2, 24), {}, bits24)},
      {"width 0", Packed(InfoHeader(0, 2, 24), {}, bits24)},
      {"height 0", Packed(InfoHeader(3, 0, 24), {}, bits24)},
      {"rows times height past 32 bits", Packed(InfoHeader(65535, 65535, 32), {}, bits24)},
      {"width past the limit", Packed(InfoHeader(65536, 1, 1), {}, bits24)},
      {"bit count 0", Packed(InfoHeader(3, 2, 0), {}, bits24)},
      {"bit count 65535", Packed(InfoHeader(1, 1, 65535), {}, bits24)},
      {"bit-field masks missing", Packed(InfoHeader(1, 1, 32, 3), {}, {})},
      {"colour table past the block", Packed(InfoHeader(1, 1, 8), std::vector<uint32_t>(255), {})},
      {"colours used 300 on 24 bits",
       Packed(InfoHeader(1, 1, 24, 0, 0, 300), std::vector<uint32_t>(300), {1, 2, 3, 4})},
      {"core header short", {12, 0, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) EXPECT_THROW(ValidateDib(c.block), EInvalidImage) << c.label;
}

// The layout handed to the decoder gives the pixels the reference wrote: the BMP files of
// ImageMagick, their file header taken off, are packed DIBs.
TEST(ValidateDib, FeedsTheDecoderThePixelsOfReferenceBitmaps) {
  const struct {
    const char* label;
    int colours;
    const char* writer;
  } cases[] = {
      {"8 bits with palette", 100, "convert in.ppm -type palette BMP3:out.bmp"},
      {"24 bits", 5000, "convert in.ppm BMP3:out.bmp"},
      {"5-6-5 bit fields", 5000, "convert in.ppm -define bmp:subtype=RGB565 BMP:out.bmp"},
      {"1 bit", 2, "convert in.ppm -type bilevel BMP3:out.bmp"},
  };
  ScratchDir dir;
  // The seed goes up by one for each case, so the pictures differ from one another but are the
  // same in every run.
  uint32_t seed = 7;
  for (const auto& c : cases) {
    // A width of 13 makes row padding matter in each format: 39 bytes become 40 at 24 bits, 26
    // become 28 at 16 bits, 13 become 16 at 8 bits, and 2 become 4 at 1 bit.
    const RgbImage picture = MakePicture(13, 7, c.colours, seed++);
    WritePpm(dir / "in.ppm", picture);
    // The command changes to the scratch folder first because the writer strings use bare file
    // names. A missing or failing convert stops the test here.
    ASSERT_TRUE(testsupport::Run("cd '" + (dir / "") + "' && " + c.writer)) << c.label;
    const std::vector<uint8_t> file = ReadBytes(dir / "out.bmp");
    // Checked before the next lines, which step 14 bytes into the file and read the four bytes at
    // offset 10.
    ASSERT_GT(file.size(), 14u) << c.label;
    const std::vector<uint8_t> packed(file.begin() + 14, file.end());
    const DibLayout layout = ValidateDib(packed);
    // Offset 10 of the file header stores where the pixels begin, counted from the start of the
    // file. Taking off the 14 bytes removed above gives the length of header, masks and table in
    // the packed block.
    ASSERT_EQ(layout.header.size(), GetLE32(file.data() + 10) - 14) << c.label;
    // The stream covers the pixel bytes alone and the header is passed beside it, so the decoder
    // finds the first stored row at position 0.
    TMemoryStream stream(layout.bits.data(), layout.bits.size());
    Buffer image;
    ASSERT_TRUE(BitmapFromStream(image, layout.header, &stream, nullptr)) << c.label;
    Buffer reference;
    // The reference is the same file loaded whole through the format list. The test therefore
    // compares two ways into the library, and an error that both share would not show here.
    ASSERT_TRUE(GFXFile::Load(reference, dir / "out.bmp", nullptr, 0, nullptr)) << c.label;
    EXPECT_EQ(ToRgb(image), ToRgb(reference)) << c.label;
  }
}

}  // namespace
}  // namespace rasterkit
