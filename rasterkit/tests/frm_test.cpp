// FRM through the library's format list: every stored version and trailer variant,
// damaged files, round trips of both written versions, clipped loads and limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "support/netpbm_tools.h"

namespace rasterkit {

namespace {

using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::WriteBytes;
using Bytes = std::vector<uint8_t>;

// An FRM header is 8 bytes: the magic, a version byte, then width and height as little-endian
// 16-bit numbers. The casts keep the low 16 bits, so 65535 is the largest size this can describe.
Bytes Header(int version, int w, int h) {
  return {'F',
          'R',
          'M',
          static_cast<uint8_t>(version),
          static_cast<uint8_t>(w),
          static_cast<uint8_t>(w >> 8),
          static_cast<uint8_t>(h),
          static_cast<uint8_t>(h >> 8)};
}

// The first argument is taken by value, so the tables' own bytes stay unchanged and a caller may
// assign the result back to the variable it passed in.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FRM, ReadsEveryVersionWithItsTrailer) {
  const struct {
    int version;
    Bytes pixels;   // three pixels in one row
    Bytes trailer;  // x = -2, y = 5, then two colours
    // Pixels as the buffer holds them, with red, green and blue in the low 24 bits and the extra
    // bits on top. In version 1 the bytes 0x10, 0x00 are the word 0x0010, blue 16 of 31, which
    // widens to 16 * 8 + 16 / 4 = 132 = 0x84. Version 2 stores red, green, blue and the top byte
    // in that order, whereas version 4 stores the whole word little-endian.
    uint32_t want[3];
    // Trailer colours do not convert exactly as pixels do. In version 1 the word 0xFC00 gives the
    // pixel 0x01FF0000, but in the trailer it gives 0xFF0000, without the top bit.
    uint32_t first, second;
    int bpp, bpc;
  } cases[] = {
      {0,
       {0x80, 0x41, 0x00, 0x0F, 0x0F, 0x00},
       {0xFE, 0xFF, 5, 0, 0x0F, 0x00, 0x00, 0x0F},
       {0x20010000, 0x000000FF, 0x00FF0000},
       0xFF0000,
       0x0000FF,
       16,
       4},
      {1,
       {0x00, 0xFC, 0xE0, 0x03, 0x10, 0x00},
       {0xFE, 0xFF, 5, 0, 0x00, 0xFC, 0x1F, 0x00},
       {0x01FF0000, 0x0000FF00, 0x00000084},
       0xFF0000,
       0x0000FF,
       16,
       5},
      {2,
       {1, 2, 3, 4, 5, 6, 7, 0, 9, 9, 9, 1},
       {0xFE, 0xFF, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8},
       {0x04010203, 0x00050607, 0x01090909},
       0x04010203,
       0x08050607,
       32,
       8},
      {3,
       {1, 2, 3, 4, 5, 6, 0xFF, 0, 0x80},
       {0xFE, 0xFF, 5, 0, 1, 2, 3, 4, 5, 6},
       {0x010203, 0x040506, 0xFF0080},
       0x010203,
       0x040506,
       24,
       8},
      {4,
       {3, 2, 1, 0x01, 0, 0, 0, 0x80, 6, 5, 4, 0},
       {0xFE, 0xFF, 5, 0, 3, 2, 1, 0, 4, 3, 2, 0x11},
       {0x01010203, 0x80000000, 0x00040506},
       0x00010203,
       0x11020304,
       32,
       8},
  };
  ScratchDir dir;
  for (const auto& c : cases) {
    const std::string name = dir / ("v" + std::to_string(c.version) + ".frm");
    const Bytes body = Cat(Header(c.version, 3, 1), c.pixels);
    for (int trailer = 0; trailer < 3; ++trailer) {  // absent, cut short, whole
      Bytes file = body;
      // Dropping a single byte must have the same effect as having no trailer: the load succeeds
      // and none of the trailer is used.
      if (trailer == 1) file = Cat(file, Bytes(c.trailer.begin(), c.trailer.end() - 1));
      if (trailer == 2) file = Cat(file, c.trailer);
      WriteBytes(name, file);
      Buffer img;
      // The sevens are markers. If they are still there after the load, the reader left the
      // caller's block alone.
      GFXtra32 extra{7, 7, 7, 7};
      GFXFileDesc desc;
      ASSERT_TRUE(GFXFile::Load(img, name, &extra, 0, &desc)) << c.version;
      // This ties FRM to its place in the library's list: the format found must be the one
      // Formats() points to.
      EXPECT_EQ(desc.format, GFXFile::Formats());
      EXPECT_EQ(desc.bitsPerPixel, c.bpp);
      EXPECT_EQ(desc.bitsPerChannel, c.bpc);
      EXPECT_EQ(desc.width, 3);
      ASSERT_EQ(img.Width(), 3);
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(img.At(x, 0), c.want[x]) << "version " << c.version << " x " << x;
      if (trailer < 2) {
        EXPECT_EQ(extra.x, 7);
        EXPECT_EQ(extra.firstColour, 7u);
      } else {
        // The bytes 0xFE, 0xFF are read as a signed 16-bit number, 0xFFFE = -2.
        EXPECT_EQ(extra.x, -2);
        EXPECT_EQ(extra.y, 5);
        EXPECT_EQ(extra.firstColour, c.first) << c.version;
        EXPECT_EQ(extra.secondColour, c.second) << c.version;
      }
    }
  }
}

TEST(FRM, RefusesDamagedAndUnsupportedFiles) {
  ScratchDir dir;
  const std::string name = dir / "bad.frm";
  // Version 5 has the right magic, so Test answers true and reports no images. Load refuses the
  // same bytes with EInvalidImage in the first case below.
  WriteBytes(name, Cat(Header(5, 1, 1), {0, 0, 0}));
  GFXFileDesc desc;
  EXPECT_TRUE(GFXFile::Test(name, &desc));  // recognised, an unsupported variant
  EXPECT_EQ(desc.imageCount, 0);

  // The two outcomes separate a header that cannot be accepted from data that ends too early. A
  // 16000 x 16000 image passes the size check and then runs out of data, while 65535 x 65535 fails
  // the check itself. In the last case two rows of two pixels need 12 bytes and only 7 are there.
  enum Want { kInvalid, kReadError };
  const struct {
    const char* what;
    Bytes file;
    Want want;
  } cases[] = {
      {"version 5", Cat(Header(5, 1, 1), {0, 0, 0}), kInvalid},
      {"wrong magic", Cat({'F', 'R', 'X', 3, 1, 0, 1, 0}, {0, 0, 0}), kInvalid},
      {"zero width", Header(3, 0, 4), kInvalid},
      {"zero height", Header(4, 9, 0), kInvalid},
      {"beyond the pixel limit", Header(3, 65535, 65535), kInvalid},
      {"huge promise, no data", Header(4, 16000, 16000), kReadError},
      {"header cut short", {'F', 'R', 'M', 3, 1}, kReadError},
      {"rows cut short", Cat(Header(3, 2, 2), {1, 2, 3, 4, 5, 6, 7}), kReadError},
  };
  for (const auto& c : cases) {
    WriteBytes(name, c.file);
    Buffer img;
    if (c.want == kInvalid)
      EXPECT_THROW(GFXFile::Load(img, name, nullptr, 0, nullptr), EInvalidImage) << c.what;
    else
      EXPECT_THROW(GFXFile::Load(img, name, nullptr, 0, nullptr), EReadError) << c.what;
  }
}

TEST(FRM, RoundTripsBothWrittenVersions) {
  ScratchDir dir;
  Buffer img;
  img.Alloc({5, 3});
  // The multiplier gives the four bytes of a word different values, so swapped channels or
  // misplaced pixels show up. Pixel 2 is 0x02060A0E and comes back from a 24-bit file as
  // 0x00060A0E.
  for (int i = 0; i < 15; ++i)
    img.At(i % 5, i / 5) = static_cast<uint32_t>(i) * 0x01030507u | (i % 2 ? 0x01000000 : 0);
  const struct {
    int depth;
    // Two 16-bit coordinates and two colours of the pixel size: 4 + 2 * 3 = 10 bytes at 24 bits
    // and 4 + 2 * 4 = 12 at 32. Depth 0 leaves the choice to the format, which takes 32.
    size_t trailer;
    uint32_t keep;  // bits of a pixel word that survive
  } cases[] = {{24, 10, 0x00FFFFFF}, {32, 12, 0xFFFFFFFF}, {0, 12, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    GFXSaveParams p;
    p.bitsPerPixel = static_cast<int8_t>(c.depth);
    GFXtra32 extra{-3, 4, 0x01ABCDEF, 0xFF123456};
    // The name has no extension, so Save adds the format's own, and the file is read back as
    // rt.FRM.
    const std::string name = dir / "rt";
    ASSERT_TRUE(GFXFile::Save(img, name, &extra, &p));
    const Bytes file = ReadBytes(name + ".FRM");
    const size_t bytes = c.depth == 24 ? 3 : 4;
    // Rows are stored without padding. At 24 bits the file has 8 + 45 + 10 = 63 bytes, although a
    // row is only 15 bytes long.
    ASSERT_EQ(file.size(), 8 + 15 * bytes + c.trailer);
    EXPECT_EQ(file[3], c.depth == 24 ? 3 : 4);
    Buffer back;
    GFXtra32 got{};
    ASSERT_TRUE(GFXFile::Load(back, name + ".FRM", &got, 0, nullptr));
    for (int i = 0; i < 15; ++i)
      ASSERT_EQ(back.At(i % 5, i / 5), img.At(i % 5, i / 5) & c.keep) << i;
    EXPECT_EQ(got.x, -3);
    EXPECT_EQ(got.y, 4);
    EXPECT_EQ(got.firstColour, 0x01ABCDEF & c.keep);
    EXPECT_EQ(got.secondColour, 0xFF123456 & c.keep);
  }
}

TEST(FRM, ClippedLoadFillsTheOverlapAndStillFindsTheTrailer) {
  ScratchDir dir;
  Buffer img;
  img.Alloc({4, 3});
  // A pixel's value gives its place, 0x100 + 4 * y + x, so the expected numbers below can be
  // worked out from the coordinates.
  for (int i = 0; i < 12; ++i) img.At(i % 4, i / 4) = static_cast<uint32_t>(0x100 + i);
  GFXtra32 extra{1, 2, 3, 4};
  const std::string name = dir / "c.frm";
  ASSERT_TRUE(GFXFile::Save(img, name, &extra, nullptr));

  Buffer small;
  // A buffer that already has a size keeps it, and the load is clipped to it. Pixel (1, 1) is
  // 0x100 + 4 + 1 = 0x105.
  small.Alloc({2, 2});
  GFXtra32 got{};
  ASSERT_TRUE(GFXFile::Load(small, name, &got, 0, nullptr));
  EXPECT_EQ(small.At(1, 1), 0x105u);
  // The right half of each row and the whole third row are not wanted, yet the reader has to move
  // past them to reach the trailer.
  EXPECT_EQ(got.secondColour, 4u);

  Buffer big;  // larger than the image, numbered from (2, 1): only the overlap is written
  big.Alloc({6, 6});
  big.Box(big.Bounds(), 0xEEEEEE);
  Buffer placed(big, Rect(0, 0, 5, 5), true);
  // Only the numbering changes, and the edges are inclusive, so the view is still 6 x 6. Image
  // pixel (2, 1) now lands in its first cell. The image ends at x = 3 and y = 2, so (4, 1) and (2,
  // 3) must keep the fill colour.
  placed.left = 2, placed.top = 1, placed.right = 7, placed.bottom = 6;
  ASSERT_TRUE(GFXFile::Load(placed, name, &got, 0, nullptr));
  EXPECT_EQ(placed.At(2, 1), 0x106u);
  EXPECT_EQ(placed.At(3, 2), 0x10Bu);
  EXPECT_EQ(placed.At(4, 1), 0xEEEEEEu);
  EXPECT_EQ(placed.At(2, 3), 0xEEEEEEu);
}

TEST(FRM, RefusesSizesItCannotStoreAndHonoursCancel) {
  ScratchDir dir;
  std::vector<uint32_t> memory(65536);
  Buffer wide;  // a view may be wider than any file can describe
  // The view uses the vector's memory, which is declared first and so outlives it. A width of
  // 65536 is one more than 16 bits can hold and would be stored as 0.
  wide.Alloc({65536, 1}, memory.data(), 0);
  ASSERT_EQ(wide.Width(), 65536);
  EXPECT_THROW(GFXFile::Save(wide, dir / "w.frm", nullptr, nullptr), EInvalidImage);
  EXPECT_FALSE(std::filesystem::exists(dir / "w.frm"));

  Buffer img;
  img.Alloc({3, 3});
  img.Box(img.Bounds(), 0x123);
  ASSERT_TRUE(GFXFile::Save(img, dir / "ok.frm", nullptr, nullptr));
  // The hooks are shared by all formats and stay set until they are replaced. The checks up to the
  // reset are EXPECTs, which do not leave the test early; an ASSERT there could carry the
  // cancelling hook into later tests.
  GFXFile::SetProgFunc(
      nullptr, [](int) { return false; }, nullptr);
  Buffer back;
  EXPECT_FALSE(GFXFile::Load(back, dir / "ok.frm", nullptr, 0, nullptr));
  EXPECT_FALSE(GFXFile::Save(img, dir / "no.frm", nullptr, nullptr));
  GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "no.frm"));
}

}  // namespace

}  // namespace rasterkit
