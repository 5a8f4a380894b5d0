// Targa reader and writer against pamtotga/tgatoppm and ImageMagick, orientation and packet
// fixtures, footer detection and damaged headers.
#include <gtest/gtest.h>

#include <cstring>

#include "support/format_io.h"

namespace rasterkit {

// Declared outside the unnamed namespace on purpose: inside it, the line would declare a different
// function, local to this file.
GFXFile& TGAFormat();

namespace {

using namespace testsupport;

// Builds the 18 header bytes in file order. The ID length is 0, so a colour map or the pixels
// follow directly, and the origin is fixed at (3, 4).
std::vector<uint8_t> TgaHeader(int mapType, int imageType, int mapFirst, int mapLength,
                               int entryBits, int w, int h, int depth, int descriptor) {
  ByteWriter f;
  f.u8({0, mapType, imageType}).le16(mapFirst).le16(mapLength).u8({entryBits});
  f.le16(3).le16(4).le16(w).le16(h).u8({depth, descriptor});
  return f.bytes;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The 26 bytes that end a version 2 file: eight zero bytes for two absent offsets, then the
// signature.
const std::vector<uint8_t> kFooter = [] {
  std::vector<uint8_t> f(8, 0);
  const char sig[] = "TRUEVISION-XFILE.";
  // sizeof counts the terminating NUL, which belongs to the signature: 17 characters and the NUL
  // make 18 bytes.
  f.insert(f.end(), sig, sig + sizeof sig);
  return f;
}();

TEST(TgaReader, DecodesReferenceFilesLikeTgatoppm) {
  struct Case {
    const char* writer;  // turns in.ppm into out.tga
    int colours;
  } cases[] = {
      {"pamtotga -cmap in.ppm > out.tga", 200},
      {"pamtotga -cmap -norle in.ppm > out.tga", 50},
      {"pamtotga -rgb in.ppm > out.tga", 5000},
      {"pamtotga -rgb -norle in.ppm > out.tga", 5000},
      {"ppmtopgm in.ppm | pamtotga -mono > out.tga", 5000},
      {"ppmtopgm in.ppm | pamtotga -mono -norle > out.tga", 5000},
      {"convert in.ppm -compress RLE TGA:out.tga", 5000},
      {"convert in.ppm TGA:out.tga", 5000},
      {"convert in.ppm -type palette TGA:out.tga", 100},
  };
  ScratchDir dir;
  uint32_t seed = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writer);
    // A width of 300 needs more than one packet per row even for equal pixels, because a packet
    // holds at most 128.
    WritePpm(dir / "in.ppm", MakePicture(300, 5, c.colours, seed++));
    std::string cmd = c.writer;
    // Only the first occurrence of each name is replaced, so a command must mention both files
    // exactly once.
    for (const char* name : {"in.ppm", "out.tga"})
      cmd.replace(cmd.find(name), std::strlen(name), dir / name);
    // Qualified because inside a test body plain Run would find the member function of
    // testing::Test.
    ASSERT_TRUE(testsupport::Run(cmd));
    // The expected picture comes from the written file and not from in.ppm, so changes made by the
    // writing tool, such as turning to grey, don't matter.
    const RgbImage expected = DecodeWith("tgatoppm " + dir / "out.tga", dir);
    // Guards against two empty pictures comparing equal.
    ASSERT_EQ(expected.width, 300);
    EXPECT_EQ(LoadFile(TGAFormat(), dir / "out.tga"), expected);
  }
}

TEST(TgaWriter, FilesDecodeToTheSourcePixelsInBothReferences) {
  ScratchDir dir;
  std::vector<RgbImage> pictures;
  std::vector<std::string> written;
  for (int bits : {8, 24}) {
    SCOPED_TRACE(bits);
    // The reference is used only within this round, since the next emplace_back may move the
    // vector's elements.
    const RgbImage& picture =
        pictures.emplace_back(MakePicture(301, 7, bits == 8 ? 256 : 9000, bits));
    const std::string path = written.emplace_back(dir / ("w" + std::to_string(bits) + ".tga"));
    ASSERT_TRUE(SaveFile(TGAFormat(), picture, path, bits));
    const std::vector<uint8_t> file = ReadBytes(path);
    // The footer must be the very last thing in the file.
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 26, file.end()), kFooter);
    // The ID field follows the 18 header bytes. Building the string from a char pointer stops at
    // the NUL, so this also needs the text to be terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 18)), "VINTOMA");
    EXPECT_EQ(DecodeWith("tgatoppm " + path, dir), picture);
    EXPECT_EQ(LoadFile(TGAFormat(), path), picture);
  }
  const std::vector<RgbImage> magick = DecodeAllWithMagick(written, dir);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(magick[i], pictures[i]) << written[i];
}

TEST(TgaWriter, PacketSizes) {
  const uint32_t a = 0x010203, b = 0x0A0B0C;
  // Builds a picture one row high from pairs of count and colour; the width is known only after
  // all runs are appended.
  auto row = [](std::initializer_list<std::pair<int, uint32_t>> runs) {
    RgbImage img{0, 1, {}};
    for (auto [n, v] : runs) img.pixels.insert(img.pixels.end(), static_cast<size_t>(n), v);
    img.width = static_cast<int>(img.pixels.size());
    return img;
  };
  // A repeat header is 0x80 plus the count less one, a literal header just the count less one. 300
  // equal pixels split into 128, 128 and 44, the last giving 0x80 + 43. In the third case 128 are
  // repeated, and the two left over join the five different ones in a literal packet of 7, header
  // 6.
  struct Case {
    const char* label;
    RgbImage picture;
    std::vector<uint8_t> headers;  // packet header bytes in order
  } cases[] = {
      {"300 equal", row({{300, a}}), {0xFF, 0xFF, 0x80 + 43}},
      {"130 equal", row({{130, a}}), {0xFF, 0x81}},
      {"130 equal then 5 different",
       row({{130, a}, {1, b}, {1, a}, {1, b}, {1, a}, {1, b}}),
       {0xFF, 6}},
      {"two equal stay literal", row({{2, a}, {1, b}}), {2}},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(SaveFile(TGAFormat(), c.picture, dir / "p.tga", 24));
    const std::vector<uint8_t> file = ReadBytes(dir / "p.tga");
    std::vector<uint8_t> headers;
    // Packets start after the 18 header bytes and the 8 bytes of ID and end where the 26-byte
    // footer begins.
    for (size_t at = 18 + 8; at < file.size() - 26;) {
      const uint8_t h = file[at];
      headers.push_back(h);
      // A repeat packet stores one 3-byte pixel, a literal one h + 1 of them: header 6 takes 1 +
      // 21 bytes.
      at += 1 + 3 * (h & 0x80 ? 1 : h + 1);
    }
    EXPECT_EQ(headers, c.headers);
    EXPECT_EQ(LoadFile(TGAFormat(), dir / "p.tga"), c.picture);
  }
}

TEST(TgaReader, EveryOrientationUncompressedAndRunLength) {
  // The image, top row first: 1 2 3 / 4 5 6 as grey levels of an 8-bit grey file.
  const RgbImage expected{3, 2, {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606}};
  // Bit 0x20 of the descriptor means rows from the top, bit 0x10 pixels from the right. With six
  // different values each wrong flip gives another picture.
  struct Case {
    int descriptor;
    std::vector<uint8_t> stored;  // pixel values in file order
  } cases[] = {
      {0x00, {4, 5, 6, 1, 2, 3}},  // bottom to top, left to right
      {0x20, {1, 2, 3, 4, 5, 6}},  // top to bottom
      {0x10, {6, 5, 4, 3, 2, 1}},  // bottom to top, right to left
      {0x30, {3, 2, 1, 6, 5, 4}},  // top to bottom, right to left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    // Type 3 is uncompressed grey; the run-length file below holds the same pixels as type 11.
    const std::vector<uint8_t> raw =
        Concat(TgaHeader(0, 3, 0, 0, 0, 3, 2, 8, c.descriptor), c.stored);
    EXPECT_EQ(LoadBytes(TGAFormat(), raw), expected);
    // One literal packet of all six pixels runs across the rows.
    std::vector<uint8_t> packets{5};
    // The header 5 announces six pixels while a row has three, so the reader must carry the packet
    // over the row end and still place each row by the descriptor.
    packets.insert(packets.end(), c.stored.begin(), c.stored.end());
    EXPECT_EQ(
        LoadBytes(TGAFormat(), Concat(TgaHeader(0, 11, 0, 0, 0, 3, 2, 8, c.descriptor), packets)),
        expected);
  }
}

TEST(TgaReader, PixelLayouts) {
  // Values are stored low byte first and colours as blue, green, red. The bytes 1F FC form 0xFC1F:
  // bit 15 is ignored, red and blue are 31, green is 0. With a map from entry 2, index 3 picks the
  // second stored entry, 0x801F, which is pure blue. The true-colour case has to step over 2 * 3
  // map bytes before its pixel.
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
    uint32_t expected;
  } cases[] = {
      {"16 bits: bit 15 is an attribute",
       Concat(TgaHeader(0, 2, 0, 0, 0, 1, 1, 16, 0), {0x1F, 0xFC}), 0xFF00FF},
      {"15 bits", Concat(TgaHeader(0, 2, 0, 0, 0, 1, 1, 15, 0), {0xE0, 0x03}), 0x00FF00},
      {"32 bits: alpha dropped", Concat(TgaHeader(0, 2, 0, 0, 0, 1, 1, 32, 0), {1, 2, 3, 0x80}),
       0x030201},
      {"1-bit grey", Concat(TgaHeader(0, 3, 0, 0, 0, 1, 1, 1, 0), {1}), 0xFFFFFF},
      {"map from entry 2, 16-bit entries",
       Concat(TgaHeader(1, 1, 2, 2, 16, 1, 1, 8, 0), {0, 0x80, 0x1F, 0x80, 3}), 0x0000FF},
      {"map of 32-bit entries", Concat(TgaHeader(1, 1, 0, 1, 32, 1, 1, 8, 0), {1, 2, 3, 4, 0}),
       0x030201},
      {"true colour skips its map",
       Concat(TgaHeader(1, 2, 0, 2, 24, 1, 1, 24, 0), {9, 9, 9, 9, 9, 9, 1, 2, 3}), 0x030201},
      {"repeat packet", Concat(TgaHeader(0, 10, 0, 0, 0, 1, 1, 24, 0), {0x80, 1, 2, 3}), 0x030201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(LoadBytes(TGAFormat(), c.file), (RgbImage{1, 1, {c.expected}}));
  }
}

TEST(TgaReader, BottomUpRunLengthIntoASmallerBufferSkipsTheBottomRows) {
  // 2 x 3, bottom to top: a repeat packet covers the bottom row and half the middle one.
  const std::vector<uint8_t> file =
      Concat(TgaHeader(0, 11, 0, 0, 0, 2, 3, 8, 0), {0x82, 7, 0x02, 8, 9, 10});
  // The file decodes to 9 10 / 7 8 / 7 7 from the top. A buffer of 1 x 2 keeps the left pixel of
  // the upper two rows, so the reader must consume the bottom row and the right column without
  // storing them.
  Buffer image;
  image.Alloc(Pair<int>(1, 2));
  TMemoryStream in(file.data(), file.size());
  ASSERT_TRUE(LoadInto(TGAFormat(), in, image));
  EXPECT_EQ(ToRgb(image), (RgbImage{1, 2, {0x090909, 0x070707}}));
}

TEST(TgaFormat, OriginTravelsBothWays) {
  ScratchDir dir;
  GFXtra32 origin;
  // Two different values reveal x and y being swapped.
  origin.x = 5;
  origin.y = 7;
  const RgbImage picture = MakePicture(4, 3, 30, 2);
  ASSERT_TRUE(SaveFile(TGAFormat(), picture, dir / "o.tga", 24, &origin));
  // A fresh object, so the values checked below can only come from the file.
  GFXtra32 back;
  EXPECT_EQ(LoadFile(TGAFormat(), dir / "o.tga", &back), picture);
  EXPECT_EQ(back.x, 5);
  EXPECT_EQ(back.y, 7);
}

TEST(TgaFormat, TestStreamAndDamagedHeaders) {
  const std::vector<uint8_t> body(40, 0);
  const std::vector<uint8_t> good =
      Concat(TgaHeader(0, 2, 0, 0, 0, 2, 2, 24, 0), std::vector<uint8_t>(12, 0));
  // Image type 32 can't be read here, so only the footer can identify the file as Targa: -1 with
  // it, 0 without.
  const std::vector<uint8_t> unreadable = Concat(TgaHeader(0, 32, 0, 0, 0, 2, 2, 24, 0), body);
  std::vector<uint8_t> nearlyFooter = Concat(unreadable, kFooter);
  // Changes the final NUL, which shows that the signature is compared to its last byte.
  nearlyFooter.back() = '!';
  EXPECT_EQ(TestBytes(TGAFormat(), good), 1);
  EXPECT_EQ(TestBytes(TGAFormat(), Concat(unreadable, kFooter)), -1);
  EXPECT_EQ(TestBytes(TGAFormat(), unreadable), 0);
  EXPECT_EQ(TestBytes(TGAFormat(), nearlyFooter), 0);
  GFXFileDesc desc;
  // Descriptor bit 0x40 marks interleaved rows. The file is recognised but not readable, and the
  // description reports no images.
  EXPECT_EQ(TestBytes(TGAFormat(), Concat(TgaHeader(0, 2, 0, 0, 0, 2, 2, 24, 0x40), body), &desc),
            -1);
  EXPECT_TRUE(desc.interlaced);
  EXPECT_EQ(desc.imageCount, 0);

  // In each case one property of the header rules the file out. The map from 200 with 100 entries
  // would reach 300, past the limit of 256. 9000 x 9000 pixels need 243 million bytes, or over
  // 632,000 packets even at 128 pixels each, against 40 bytes of data.
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
  } cases[] = {
      {"interleaved", Concat(TgaHeader(0, 2, 0, 0, 0, 2, 2, 24, 0x80), body)},
      {"image type 4", Concat(TgaHeader(0, 4, 0, 0, 0, 2, 2, 24, 0), body)},
      {"colour map type 2", Concat(TgaHeader(2, 2, 0, 0, 0, 2, 2, 24, 0), body)},
      {"map beyond 256 entries", Concat(TgaHeader(1, 1, 200, 100, 24, 2, 2, 8, 0), body)},
      {"map entries of 17 bits", Concat(TgaHeader(1, 1, 0, 2, 17, 2, 2, 8, 0), body)},
      {"colour-mapped with 16-bit indices", Concat(TgaHeader(1, 1, 0, 2, 24, 2, 2, 16, 0), body)},
      {"true colour of 8 bits", Concat(TgaHeader(0, 2, 0, 0, 0, 2, 2, 8, 0), body)},
      {"grey of 16 bits", Concat(TgaHeader(0, 3, 0, 0, 0, 2, 2, 16, 0), body)},
      {"width 0", Concat(TgaHeader(0, 2, 0, 0, 0, 0, 2, 24, 0), body)},
      {"pixels the file cannot hold", Concat(TgaHeader(0, 2, 0, 0, 0, 9000, 9000, 24, 0), body)},
      {"packets the file cannot hold", Concat(TgaHeader(0, 10, 0, 0, 0, 9000, 9000, 24, 0), body)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The type counts: running out of memory or a general stream error would fail the test.
    EXPECT_THROW(LoadBytes(TGAFormat(), c.file), EInvalidImage);
  }
}

}  // namespace

}  // namespace rasterkit
