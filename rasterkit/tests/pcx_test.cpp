// PCX reader and writer against ppmtopcx/pcxtoppm and ImageMagick, hand-made fixtures and
// damaged headers.
#include <gtest/gtest.h>

#include "support/format_io.h"

namespace rasterkit {

// Pictures with a chosen number of colours are saved and loaded through the format object declared
// here, and the pixels are compared with what the outside decoders make of the same file. Fixtures
// for headers that a normal writer would not produce are built byte by byte, then loaded from
// memory. Tests that write files do so in a ScratchDir of their own and read the raw bytes back to
// check header fields or run codes. Input that must be refused is expected to throw EInvalidImage,
// and on the writing side to leave no file behind.
GFXFile& PCXFormat();

namespace {

using namespace testsupport;

// A 128-byte header; data and an optional tail follow.
std::vector<uint8_t> PcxFile(int bits, int planes, int w, int h, int bytesPerLine,
                             const std::vector<uint8_t>& palette16,
                             const std::vector<uint8_t>& data) {
  ByteWriter f;
  f.u8({10, 5, 1, bits}).le16(0).le16(0).le16(w - 1).le16(h - 1).le16(100).le16(100);
  std::vector<uint8_t> pal = palette16;
  pal.resize(48);
  f.append(pal).u8({0, planes}).le16(bytesPerLine).le16(1);
  f.bytes.resize(128);
  return f.append(data).bytes;
}

TEST(PcxReader, DecodesPpmtopcxFilesLikePcxtoppm) {
  struct Case {
    const char* options;
    int colours;
  } cases[] = {{"-planes=1", 2},  {"-planes=2", 4}, {"-planes=3", 8},
               {"-planes=4", 16}, {"-8bit", 200},   {"-24bit", 5000}};
  ScratchDir dir;
  uint32_t seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    WritePpm(dir / "in.ppm", MakePicture(45, 17, c.colours, seed++));
    // The / binds tighter than +, so the redirection sign travels inside the joined input name and
    // the output path follows it.
    ASSERT_TRUE(testsupport::Run(std::string("ppmtopcx ") + c.options + " " + dir / "in.ppm > " +
                                 dir / "out.pcx"));
    const RgbImage expected = DecodeWith("pcxtoppm " + dir / "out.pcx", dir);
    // Stops here if the reference gave no picture of the right width, so that two failed decodes
    // cannot pass as equal.
    ASSERT_EQ(expected.width, 45);
    EXPECT_EQ(LoadFile(PCXFormat(), dir / "out.pcx"), expected);
  }
}

TEST(PcxWriter, FilesDecodeToTheSourcePixelsInBothReferences) {
  // Width 45 is odd and needs padding at 8 and 24 bits (45 bytes become 46), width 8 needs none,
  // and width 1 is the smallest row.
  struct Case {
    int bits;
    int colours;
    int width;
  } cases[] = {{1, 2, 45}, {4, 16, 45}, {8, 256, 45}, {24, 5000, 45}, {8, 60, 8}, {24, 100, 1}};
  ScratchDir dir;
  std::vector<RgbImage> pictures;
  std::vector<std::string> written;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    const RgbImage picture = MakePicture(c.width, 11, c.colours, c.bits + c.width);
    const std::string path =
        dir / ("f" + std::to_string(c.bits) + "-" + std::to_string(c.width) + ".pcx");
    // ImageMagick shows one-plane monochrome files as index 0 black, 1 white, whatever
    // their palette says; pcxtoppm alone checks those.
    if (c.bits != 1) {
      // Both lists grow together, because the loop at the end pairs the decoded pictures with them
      // by index. File names carry bits and width, so no case overwrites an earlier one before
      // that.
      pictures.push_back(picture);
      written.push_back(path);
    }
    ASSERT_TRUE(SaveFile(PCXFormat(), picture, path, c.bits));
    const std::vector<uint8_t> file = ReadBytes(path);
    EXPECT_EQ(GetLE16(file.data() + 66) % 2, 0) << "bytes per line must be even";
    EXPECT_EQ(DecodeWith("pcxtoppm " + path, dir), picture);
    EXPECT_EQ(LoadFile(PCXFormat(), path), picture);
  }
  const std::vector<RgbImage> magick = DecodeAllWithMagick(written, dir);
  for (size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(magick[i], pictures[i]) << written[i];
}

TEST(PcxWriter, RunsAreCutIntoChunksOf63) {
  // One red row of 100 pixels: red plane is a run of 100 (0xFF, v then 0xE5, v); green and
  // blue planes are runs of 100 zeros; a lone 200 needs a run byte, two 5s stay literal.
  ScratchDir dir;
  RgbImage picture{100, 1, std::vector<uint32_t>(100, 0xC80000)};
  ASSERT_TRUE(SaveFile(PCXFormat(), picture, dir / "run.pcx", 24));
  const std::vector<uint8_t> file = ReadBytes(dir / "run.pcx");
  // 100 is 63 + 37: 0xC0 + 63 gives 0xFF and 0xC0 + 37 gives 0xE5. The equal green and blue zeros
  // are still coded plane by plane.
  const std::vector<uint8_t> expected = {0xFF, 200, 0xE5, 200, 0xFF, 0, 0xE5, 0, 0xFF, 0, 0xE5, 0};
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 128, file.end()), expected);

  picture = RgbImage{2, 1, {0xC80505, 0xFF0505}};
  ASSERT_TRUE(SaveFile(PCXFormat(), picture, dir / "lit.pcx", 24));
  const std::vector<uint8_t> lit = ReadBytes(dir / "lit.pcx");
  // 200 and 255 have their top two bits set and would be read as run counts, hence the 0xC1 before
  // each. The four 5s are two green and two blue; a run does not continue from one plane into the
  // next, or they would form one run of four.
  EXPECT_EQ(std::vector<uint8_t>(lit.begin() + 128, lit.end()),
            (std::vector<uint8_t>{0xC1, 200, 0xC1, 255, 5, 5, 5, 5}));
}

TEST(PcxFormat, OriginTravelsBothWaysAndMustFitTheHeader) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(9, 4, 2, 3);
  GFXtra32 origin;
  origin.x = 10;
  origin.y = 20;
  ASSERT_TRUE(SaveFile(PCXFormat(), picture, dir / "o.pcx", 1, &origin));
  GFXtra32 back;
  EXPECT_EQ(LoadFile(PCXFormat(), dir / "o.pcx", &back), picture);
  EXPECT_EQ(back.x, 10);
  EXPECT_EQ(back.y, 20);

  // Negative origins do not fit the unsigned fields. 32767 is the largest x an int16_t holds, so
  // it takes the 40000-pixel picture to overflow: 32767 + 39999 = 72766, above 65535.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -5}, std::pair{32767, 0}}) {
    GFXtra32 bad;
    bad.x = static_cast<int16_t>(x);
    bad.y = static_cast<int16_t>(y);
    const RgbImage wide = MakePicture(40000, 1, 2, 1);
    EXPECT_THROW(SaveFile(PCXFormat(), x == 32767 ? wide : picture, dir / "bad.pcx", 1, &bad),
                 EInvalidImage);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.pcx"));
  }
}

// Lines are padded to whole words and their length is a 16-bit field: at 8 and 24 bits a
// width of 65535 needs 65536 bytes per line and is refused, not written with 0.
TEST(PcxWriter, WidthsUpToTheLimitKeepTheirLineLength) {
  ScratchDir dir;
  // At 4 bits and at 1 bit a plane holds eight pixels per byte, so 65535 pixels take 8192 bytes,
  // already even, and the full width is accepted.
  const struct {
    int width, bits;
    int bytesPerLine;  // 0: refused
  } cases[] = {{65535, 8, 0},      {65535, 24, 0},   {65534, 8, 65534},
               {65534, 24, 65534}, {65535, 4, 8192}, {65535, 1, 8192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " pixels at " + std::to_string(c.bits) + " bits");
    const RgbImage picture = MakePicture(c.width, 2, c.bits == 1 ? 2 : 16, 1);
    const std::string path = dir / "w.pcx";
    if (c.bytesPerLine == 0) {
      EXPECT_THROW(SaveFile(PCXFormat(), picture, path, c.bits), EInvalidImage);
      EXPECT_FALSE(std::filesystem::exists(path));
      continue;
    }
    ASSERT_TRUE(SaveFile(PCXFormat(), picture, path, c.bits));
    const std::vector<uint8_t> file = ReadBytes(path);
    EXPECT_EQ(file[66] | file[67] << 8, c.bytesPerLine);
    EXPECT_EQ(LoadFile(PCXFormat(), path), picture);
    // The cases share one path, so a file left here would break the check that a refused save
    // writes nothing.
    std::filesystem::remove(path);
  }
}

TEST(PcxReader, MonochromeWithoutUsablePaletteIsBlackAndWhite) {
  // 0xA0 is 1010 0000 in binary and below 0xC0, so it is read as a literal; the second byte pads
  // the line to two.
  const std::vector<uint8_t> data = {0xA0, 0};  // pixels 1 0 1 0
  EXPECT_EQ(LoadBytes(PCXFormat(), PcxFile(1, 1, 4, 1, 2, {}, data)),
            (RgbImage{4, 1, {0xFFFFFF, 0, 0xFFFFFF, 0}}));
  EXPECT_EQ(LoadBytes(PCXFormat(), PcxFile(1, 1, 4, 1, 2, {1, 2, 3, 4, 5, 6}, data)),
            (RgbImage{4, 1, {0x040506, 0x010203, 0x040506, 0x010203}}));
}

TEST(PcxReader, DamagedFilesAreInvalidImages) {
  // One marker byte and 256 entries of three bytes.
  std::vector<uint8_t> palette(769, 0);
  palette[0] = 12;
  // Appends the palette behind the given marker, 12 being the valid one. The row-crossing case
  // gets a valid tail and runs of 3 + 3 + 2 = 8 bytes, exactly two rows of 4, so its one defect is
  // the second run passing the end of the first row.
  auto withTail = [&](std::vector<uint8_t> f, uint8_t marker) {
    palette[0] = marker;
    f.insert(f.end(), palette.begin(), palette.end());
    return f;
  };
  std::vector<uint8_t> reversed = PcxFile(8, 3, 4, 2, 4, {}, std::vector<uint8_t>(24, 1));
  // Offset 4 is x min; x max stays 3 from the width of 4.
  PutLE16(reversed.data() + 4, 5);  // x min above x max
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
  } cases[] = {
      {"encoding 0",
       [] {
         auto f = PcxFile(8, 3, 4, 2, 4, {}, std::vector<uint8_t>(24, 1));
         f[2] = 0;
         return f;
       }()},
      {"2 bits per pixel", PcxFile(2, 1, 4, 2, 2, {}, std::vector<uint8_t>(4, 1))},
      {"8 bits in 2 planes", PcxFile(8, 2, 4, 2, 4, {}, std::vector<uint8_t>(16, 1))},
      {"1 bit in 5 planes", PcxFile(1, 5, 4, 2, 2, {}, std::vector<uint8_t>(20, 1))},
      {"x max below x min", reversed},
      {"bytes per line too small", PcxFile(8, 1, 40, 1, 20, {}, std::vector<uint8_t>(20, 1))},
      {"run across the row's end",
       withTail(PcxFile(8, 1, 4, 2, 4, {}, {0xC3, 1, 0xC3, 1, 0xC2, 1}), 12)},
      {"256-colour palette without its marker",
       withTail(PcxFile(8, 1, 4, 1, 4, {}, {0xC4, 1}), 11)},
      {"256-colour file too short for its palette", PcxFile(8, 1, 4, 1, 4, {}, {0xC4, 1})},
      {"rows the file cannot hold", PcxFile(8, 3, 4000, 4000, 4000, {}, {0xC4, 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(LoadBytes(PCXFormat(), c.file), EInvalidImage);
  }
  GFXFileDesc desc;
  EXPECT_EQ(TestBytes(PCXFormat(), reversed, &desc), -1);
  EXPECT_EQ(desc.imageCount, 0);
  // No pixel data follows this header, so the probe must succeed on the header alone. Four planes
  // of one bit make the 4 bits per pixel expected below.
  EXPECT_EQ(TestBytes(PCXFormat(), PcxFile(1, 4, 4, 2, 2, {}, {}), &desc), 1);
  EXPECT_EQ(desc.bitsPerPixel, 4);
  EXPECT_TRUE(desc.indexed);
}

}  // namespace

}  // namespace rasterkit
