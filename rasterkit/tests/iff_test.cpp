// IFF ILBM/PBM reader and writer against ppmtoilbm/ilbmtoppm, ByteRun1 fixtures, refused
// display modes and damaged chunk structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support/format_io.h"

namespace rasterkit {

// The tests drive this one format object in two ways: pictures go through real files shared with
// the netpbm tools, and hand-built byte vectors go straight to its loader. Chunk, Bmhd and Form
// assemble those vectors, so a test can break a single field and leave the rest well formed.
// Writer results are decoded both by ilbmtoppm and by the format's own reader, so an error that
// writer and reader share still shows.
GFXFile& LBMFormat();

namespace {

using namespace testsupport;

// Appends one chunk: id, big-endian length, data. The length counts the data alone; a zero byte
// follows odd data to keep the next chunk on an even offset. Three data bytes thus give length 3
// and take 12 bytes in the file.
ByteWriter& Chunk(ByteWriter& f, const char* id, const std::vector<uint8_t>& data) {
  f.text(id).be32(static_cast<uint32_t>(data.size())).append(data);
  if (data.size() % 2) f.u8({0});
  return f;
}

// The 20 header bytes in file order: size, a zero position, planes, masking, compression, a zero
// pad byte, transparent colour 0, aspect 1:1, and a page as large as the picture.
std::vector<uint8_t> Bmhd(int w, int h, int planes, int masking, int compression) {
  ByteWriter b;
  b.be16(w)
      .be16(h)
      .be16(0)
      .be16(0)
      .u8({planes, masking, compression, 0, 0, 0, 1, 1})
      .be16(w)
      .be16(h);
  return b.bytes;
}

// A FORM of the given type holding the chunks in order; the FORM size is exact.
std::vector<uint8_t> Form(const char* type,
                          const std::vector<std::pair<const char*, std::vector<uint8_t>>>& chunks) {
  // The contents are built first because their size goes in front of them. That size includes the
  // four type bytes, so it equals the file length minus 8.
  ByteWriter body;
  body.text(type);
  for (const auto& [id, data] : chunks) Chunk(body, id, data);
  ByteWriter f;
  f.text("FORM").be32(static_cast<uint32_t>(body.bytes.size())).append(body.bytes);
  return f.bytes;
}

// A width of 33 is no multiple of 16, so each plane row takes three 16-bit words and the reader
// has to ignore the last 15 bits.
TEST(IffReader, DecodesPpmtoilbmFilesLikeIlbmtoppm) {
  struct Case {
    const char* options;
    int colours;
  } cases[] = {{"", 2},
               {"", 16},
               {"", 200},
               {"-cmethod none", 40},
               {"-24force", 5000},
               {"-24force -cmethod none", 5000},
               {"-maskfile MASK", 8}};
  ScratchDir dir;
  // The mask has the same 33 x 9 size as the pictures made in the loop.
  ASSERT_TRUE(testsupport::Run("pbmmake -gray 33 9 > " + dir / "mask.pbm"));
  uint32_t seed = 21;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + " " + std::to_string(c.colours));
    WritePpm(dir / "in.ppm", MakePicture(33, 9, c.colours, seed++));
    std::string options = c.options;
    // Swaps the placeholder for the real path, known only at run time. The search is
    // case-sensitive, so the lower-case "mask" in the option name is not hit.
    if (const size_t at = options.find("MASK"); at != std::string::npos)
      options.replace(at, 4, dir / "mask.pbm");
    ASSERT_TRUE(
        testsupport::Run("ppmtoilbm " + options + " " + dir / "in.ppm > " + dir / "out.iff"));
    const RgbImage expected = DecodeWith("ilbmtoppm " + dir / "out.iff", dir);
    ASSERT_EQ(expected.width, 33);
    EXPECT_EQ(LoadFile(LBMFormat(), dir / "out.iff"), expected);
  }
}

// The type depends on both extension and depth: only the 8-bit .LBM file, its extension in
// capitals, becomes PBM, while .lbm at 4 or 24 bits and .iff at 8 bits stay ILBM.
TEST(IffWriter, FilesDecodeToTheSourcePixelsInIlbmtoppm) {
  struct Case {
    int bits;
    const char* name;
    const char* type;
  } cases[] = {{1, "a.iff", "ILBM"}, {2, "b.ilbm", "ILBM"}, {3, "c.iff", "ILBM"},
               {5, "d.iff", "ILBM"}, {8, "e.iff", "ILBM"},  {8, "f.LBM", "PBM "},
               {4, "g.lbm", "ILBM"}, {24, "h.lbm", "ILBM"}};
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ilbmtoppm reads PBM rows without the pad byte that odd widths get: an even width.
    const int width = std::strcmp(c.type, "PBM ") == 0 ? 34 : 35;
    const RgbImage picture = MakePicture(width, 6, c.bits == 24 ? 3000 : 1 << c.bits, c.bits);
    const std::string path = dir / c.name;
    ASSERT_TRUE(SaveFile(LBMFormat(), picture, path, c.bits));
    const std::vector<uint8_t> file = ReadBytes(path);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), c.type);
    // The size is stored big-endian, so its four bytes are reversed before the little-endian read.
    EXPECT_EQ(GetLE32(std::vector<uint8_t>{file[7], file[6], file[5], file[4]}.data()),
              file.size() - 8);
    const auto body = std::search(file.begin(), file.end(), "BODY", "BODY" + 4) - file.begin();
    const uint32_t bodySize =
        file[body + 4] << 24 | file[body + 5] << 16 | file[body + 6] << 8 | file[body + 7];
    EXPECT_EQ(body + 8 + bodySize + bodySize % 2, file.size());  // an odd length is padded after it
    EXPECT_EQ(DecodeWith("ilbmtoppm " + path, dir), picture);
    EXPECT_EQ(LoadFile(LBMFormat(), path), picture);
  }
}

// A body of odd length: the chunk length says 3, the pad byte follows it, the FORM
// length counts the pad.
TEST(IffWriter, OddBodyLengthExcludesItsPadByte) {
  ScratchDir dir;
  // one set bit in a two-byte line (40 00 or 80 00): a literal run of 3 bytes
  const RgbImage dot{2, 1, {0x000000, 0xFFFFFF}};
  const std::string path = dir / "dot.iff";
  ASSERT_TRUE(SaveFile(LBMFormat(), dot, path, 1));
  std::vector<uint8_t> tail = ReadBytes(path);
  // Keeps the erase below within the vector.
  ASSERT_GE(tail.size(), 12u);
  const size_t size = tail.size();
  // Leaves the whole BODY chunk: 4 id bytes, 4 length bytes, 3 data bytes and the pad.
  tail.erase(tail.begin(), tail.end() - 12);
  EXPECT_TRUE(tail[9] == 0x40 || tail[9] == 0x80);
  // Which palette entry is white is left open, so the one byte that depends on it is checked above
  // and then set to a fixed value for the comparison.
  tail[9] = 0xFF;
  EXPECT_EQ(tail, (std::vector<uint8_t>{'B', 'O', 'D', 'Y', 0, 0, 0, 3, 0x01, 0xFF, 0x00, 0x00}));
  const std::vector<uint8_t> file = ReadBytes(path);
  ASSERT_EQ(file.size(), size);
  EXPECT_EQ(size_t{file[4]} << 24 | file[5] << 16 | file[6] << 8 | file[7], file.size() - 8);
  EXPECT_EQ(LoadFile(LBMFormat(), path), dot);
  EXPECT_EQ(DecodeWith("ilbmtoppm " + path, dir), dot);
}

// The negative x comes back as -3 only if its sign survives the file. Both colours are taken from
// the picture's own pixels, 29 being the last of 10 x 3.
TEST(IffFormat, TransparentColourBytesCarryTheTwoColours) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(10, 3, 20, 5);
  GFXtra32 extra;
  extra.x = -3;
  extra.y = 9;
  extra.firstColour = picture.pixels[4];
  extra.secondColour = picture.pixels[29];
  ASSERT_TRUE(SaveFile(LBMFormat(), picture, dir / "t.iff", 8, &extra));
  GFXtra32 back;
  EXPECT_EQ(LoadFile(LBMFormat(), dir / "t.iff", &back), picture);
  EXPECT_EQ(back.x, -3);
  EXPECT_EQ(back.y, 9);
  EXPECT_EQ(back.firstColour, picture.pixels[4]);
  EXPECT_EQ(back.secondColour, picture.pixels[29]);
}

// A control byte n above 128 repeats the next byte 257 - n times, so 0x81 gives 257 - 129 = 128
// pixels. The two left over are written as a literal, where control 0x01 means two bytes.
TEST(IffWriter, ByteRun1CutsRunsAt128) {
  ScratchDir dir;
  const RgbImage picture{130, 1, std::vector<uint32_t>(130, 0x123456)};
  ASSERT_TRUE(SaveFile(LBMFormat(), picture, dir / "r.lbm", 8));
  const std::vector<uint8_t> file = ReadBytes(dir / "r.lbm");
  const auto body = std::search(file.begin(), file.end(), "BODY", "BODY" + 4) - file.begin();
  // The palette index is read from the file, after the 8 header bytes and the first control byte,
  // so the test does not depend on palette order.
  const uint8_t v = file[body + 9];
  // A replicate run of 128, a literal group of 2, and the pad byte of the odd body.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + body + 8, file.end()),
            (std::vector<uint8_t>{0x81, v, 0x01, v, v, 0}));
}

// In the first body both 0x80 bytes are skipped, 0xFF repeats index 1 twice (257 - 255), and
// control 1 copies indices 2 and 3. The map holds greys 0, 10, 20 and 30, so index 1 reads as
// 0x0A0A0A.
TEST(IffReader, ByteRun1Fixtures) {
  const std::vector<uint8_t> cmap = {0, 0, 0, 10, 10, 10, 20, 20, 20, 30, 30, 30};
  struct Case {
    const char* label;
    std::vector<uint8_t> body;  // one 4-pixel PBM row
    std::vector<uint32_t> expected;
  } cases[] = {
      {"-128 is no operation",
       {0x80, 0xFF, 1, 0x80, 1, 2, 3},
       {0x0A0A0A, 0x0A0A0A, 0x141414, 0x1E1E1E}},
      {"literal then replicate", {1, 3, 2, 0xFF, 1}, {0x1E1E1E, 0x141414, 0x0A0A0A, 0x0A0A0A}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto file =
        Form("PBM ", {{"BMHD", Bmhd(4, 1, 8, 0, 1)}, {"CMAP", cmap}, {"BODY", c.body}});
    EXPECT_EQ(LoadBytes(LBMFormat(), file), (RgbImage{4, 1, c.expected}));
  }
}

// Four levels spread over 0 to 255 lie 85 apart: index 2 gives 170 (0xAA) and index 3 gives 255.
TEST(IffReader, PlanarWithoutColourMapIsAGreyRamp) {
  // Two planes, 2 pixels: plane 0 = 01, plane 1 = 11 -> indices 2, 3 of 0..3.
  const auto file = Form("ILBM", {{"BMHD", Bmhd(2, 1, 2, 0, 0)}, {"BODY", {0x40, 0, 0xC0, 0}}});
  EXPECT_EQ(LoadBytes(LBMFormat(), file), (RgbImage{2, 1, {0xAAAAAA, 0xFFFFFF}}));
}

TEST(IffReader, RefusedModesAndDamagedFiles) {
  const std::vector<uint8_t> row(4, 0);
  auto camg = [](uint32_t mode) { return ByteWriter().be32(mode).bytes; };
  // The chunk length lies just below 2^32, so adding it to an offset in 32 bits would wrap round
  // to a small value.
  ByteWriter longChunk;
  longChunk.text("FORM")
      .be32(40)
      .text("ILBM")
      .text("BMHD")
      .be32(0xFFFFFFF0)
      .append(Bmhd(2, 1, 1, 0, 0));
  // Apart from its FORM size this file is valid, and the unknown XXXX chunk has to be skipped to
  // reach the header.
  std::vector<uint8_t> longForm =
      Form("ILBM", {{"XXXX", {1, 2}}, {"BMHD", Bmhd(2, 1, 1, 0, 0)}, {"BODY", row}});
  std::fill(longForm.begin() + 4, longForm.begin() + 8, 0xFF);
  // Run cases exceed their 4-byte line by one: 0xFC repeats 257 - 252 = 5 times, and literal
  // control 4 announces five bytes. The 3000 x 3000 case needs 376 x 24 x 3000 = 27,072,000
  // unpacked bytes, while its four body bytes could yield at most 256.
  struct Case {
    const char* label;
    std::vector<uint8_t> file;
  } cases[] = {
      {"hold and modify",
       Form("ILBM", {{"BMHD", Bmhd(2, 1, 6, 0, 0)}, {"CAMG", camg(0x800)}, {"BODY", row}})},
      {"extra half-bright",
       Form("ILBM", {{"BMHD", Bmhd(2, 1, 6, 0, 0)}, {"CAMG", camg(0x80)}, {"BODY", row}})},
      {"PBM with a mask plane", Form("PBM ", {{"BMHD", Bmhd(2, 1, 8, 1, 0)}, {"BODY", row}})},
      {"PBM of 4 planes", Form("PBM ", {{"BMHD", Bmhd(2, 1, 4, 0, 0)}, {"BODY", row}})},
      {"9 planes", Form("ILBM", {{"BMHD", Bmhd(2, 1, 9, 0, 0)}, {"BODY", row}})},
      {"compression 2", Form("ILBM", {{"BMHD", Bmhd(2, 1, 1, 0, 2)}, {"BODY", row}})},
      {"width 0", Form("ILBM", {{"BMHD", Bmhd(0, 1, 1, 0, 0)}, {"BODY", row}})},
      {"short BMHD", Form("ILBM", {{"BMHD", {0, 2, 0, 1}}, {"BODY", row}})},
      {"colour map above 768 bytes",
       Form("ILBM",
            {{"BMHD", Bmhd(2, 1, 1, 0, 0)}, {"CMAP", std::vector<uint8_t>(771)}, {"BODY", row}})},
      {"no BODY", Form("ILBM", {{"BMHD", Bmhd(2, 1, 1, 0, 0)}})},
      {"no BMHD", Form("ILBM", {{"BODY", row}})},
      {"type ACBM", Form("ACBM", {{"BMHD", Bmhd(2, 1, 1, 0, 0)}, {"BODY", row}})},
      {"not a FORM", {'L', 'I', 'S', 'T', 0, 0, 0, 4, 'I', 'L', 'B', 'M'}},
      {"chunk longer than the FORM", longChunk.bytes},
      {"replicate run past the line",
       Form("PBM ", {{"BMHD", Bmhd(4, 1, 8, 0, 1)}, {"BODY", {0xFC, 1}}})},
      {"literal run past the line",
       Form("PBM ", {{"BMHD", Bmhd(4, 1, 8, 0, 1)}, {"BODY", {4, 1, 2, 3, 4, 5}}})},
      {"rows the file cannot hold",
       Form("ILBM", {{"BMHD", Bmhd(3000, 3000, 24, 0, 1)}, {"BODY", row}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(LoadBytes(LBMFormat(), c.file), EInvalidImage);
  }
  // A FORM size beyond the data is bounded by the stream.
  EXPECT_EQ(LoadBytes(LBMFormat(), longForm), (RgbImage{2, 1, {0, 0}}));

  // The probe separates a recognised file it cannot load (-1, no images) from a loadable one (1).
  // The same desc is passed to both calls, so the second must fill in its own values.
  GFXFileDesc desc;
  EXPECT_EQ(TestBytes(LBMFormat(), cases[0].file, &desc), -1);
  EXPECT_EQ(desc.imageCount, 0);
  EXPECT_EQ(TestBytes(LBMFormat(), cases[0].file), -1);
  EXPECT_EQ(
      TestBytes(LBMFormat(), Form("PBM ", {{"BMHD", Bmhd(2, 1, 8, 0, 0)}, {"BODY", row}}), &desc),
      1);
  EXPECT_EQ(desc.bitsPerPixel, 8);
  EXPECT_TRUE(desc.indexed);
}

}  // namespace

}  // namespace rasterkit
