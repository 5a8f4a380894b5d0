// Metafile formats: the bitmap metafiles we write against ImageMagick's renderer and our
// own player, hand-built records for shapes, mapping and stretching, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "support/format_io.h"

namespace rasterkit {

GFXFile& WMFFormat();
GFXFile& EMFFormat();

namespace {

using namespace testsupport;

// A placeable metafile of w x h pixels at 96 per inch holding the given records.
std::vector<uint8_t> Wmf(int w, int h, const std::vector<uint8_t>& records, uint16_t objects) {
  ByteWriter b;
  b.le32(0x9AC6CDD7).le16(0).le16(0).le16(0).le16(w).le16(h).le16(96).le32(0).le16(0);
  b.le16(1).le16(9).le16(0x300).le32(0).le16(objects).le32(0).le16(0);
  b.append(records);
  b.le32(3).le16(0);
  return b.bytes;
}

struct Wmfr {  // one record: function and parameter words
  ByteWriter b;
  Wmfr& rec(uint16_t function, std::vector<int> words) {
    b.le32(3 + uint32_t(words.size())).le16(function);
    for (int w : words) b.le16(uint16_t(w));
    return *this;
  }
};

RgbImage Blank(int w, int h) { return {w, h, std::vector<uint32_t>(size_t(w) * h, 0)}; }
void FillBox(RgbImage& img, int l, int t, int r, int b, uint32_t c) {
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) img.pixels[size_t(y) * img.width + x] = c;
}

TEST(Metafile, WrittenFilesRenderAndReadBackExactly) {
  ScratchDir dir;
  const struct { int w, h; } sizes[] = {{1, 1}, {37, 23}, {130, 3}};
  for (auto [w, h] : sizes) {
    const RgbImage picture = MakePicture(w, h, 300, uint32_t(w * h));
    const std::string wmf = dir / "a.wmf", emf = dir / "a.emf";
    ASSERT_TRUE(SaveFile(WMFFormat(), picture, wmf, 24));
    ASSERT_TRUE(SaveFile(EMFFormat(), picture, emf, 24));
    EXPECT_EQ(DecodeWith("convert -density 96 'WMF:" + wmf + "' ppm:-", dir), picture)
        << w << "x" << h;
    // Each object reads both kinds: the file decides.
    for (GFXFile* f : {&WMFFormat(), &EMFFormat()}) {
      EXPECT_EQ(LoadFile(*f, wmf), picture) << f->name;
      EXPECT_EQ(LoadFile(*f, emf), picture) << f->name;
    }
    GFXFileDesc desc;
    GFXFile::TInputStream in(emf);
    ASSERT_EQ(WMFFormat().TestStream(&in, &desc), 1);
    EXPECT_EQ(std::vector<int>({desc.width, desc.height, desc.bitsPerPixel, desc.imageCount}),
              std::vector<int>({w, h, 24, 1}));
    EXPECT_EQ(in.Position(), 0);
  }
}

TEST(Metafile, LoadsIntoAnExistingBufferClipped) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(20, 10, 50, 3);
  ASSERT_TRUE(SaveFile(EMFFormat(), picture, dir / "a.emf", 24));
  Buffer image;
  image.Alloc(Pair<int>(8, 30));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 8; ++x) image.At(x, y) = 0xABCDEF;
  GFXFile::TInputStream in(dir / "a.emf");
  ASSERT_TRUE(EMFFormat().LoadStream(image, &in, 0, nullptr, nullptr));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(image.At(x, y), y < 10 ? picture.At(x, y) : 0xABCDEFu) << x << "," << y;
}

TEST(Metafile, PlaysShapesWithSolidPensAndBrushes) {
  Wmfr r;
  r.rec(0x02FC, {0, 0x00FF, 0x0000, 0})  // brush 0: solid red (0x0000FF colour reference)
      .rec(0x012D, {0})
      .rec(0x02FA, {5, 0, 0, 0, 0})  // pen 1: null
      .rec(0x012D, {1})
      .rec(0x041B, {5, 8, 1, 2})          // rectangle (2, 1)-(8, 5): bottom right top left
      .rec(0x02FA, {0, 0, 0, 0xFF00, 0})  // pen 2: one pixel, green
      .rec(0x012D, {2})
      .rec(0x02FC, {1, 0, 0, 0})  // brush 3: hollow
      .rec(0x012D, {3})
      .rec(0x041B, {8, 15, 2, 10})  // outline only
      .rec(0x0214, {9, 0})          // move to (0, 9)
      .rec(0x0213, {9, 20})         // line to (20, 9)
      .rec(0x01F0, {0})             // delete the red brush, then a new blue one takes slot 0
      .rec(0x02FC, {0, 0, 0x00FF, 0})
      .rec(0x012D, {0})
      .rec(0x012D, {1})
      .rec(0x0324, {3, 16, 0, 20, 0, 20, 4});  // triangle
  RgbImage expected = Blank(20, 10);
  FillBox(expected, 2, 1, 8, 5, 0xFF0000);
  FillBox(expected, 10, 2, 15, 8, 0x00FF00);
  FillBox(expected, 11, 3, 14, 7, 0);
  FillBox(expected, 0, 9, 20, 10, 0x00FF00);
  for (int y = 0; y < 4; ++y)
    FillBox(expected, 16 + y, y, 20, y + 1, 0x0000FF);  // centres on or right of the slope
  EXPECT_EQ(LoadBytes(WMFFormat(), Wmf(20, 10, r.b.bytes, 4)), expected);
}

TEST(Metafile, EllipseFillsItsBoxRoundly) {
  Wmfr r;
  r.rec(0x02FC, {0, 0xFFFF, 0xFF, 0})
      .rec(0x012D, {0})
      .rec(0x02FA, {5, 0, 0, 0, 0})
      .rec(0x012D, {1});
  r.rec(0x0418, {20, 20, 0, 0});
  const RgbImage img = LoadBytes(WMFFormat(), Wmf(20, 20, r.b.bytes, 2));
  int filled = 0;
  for (uint32_t p : img.pixels) filled += p == 0xFFFFFF;
  EXPECT_NEAR(filled, 314, 12);  // pi r^2
  EXPECT_EQ(img.At(10, 10), 0xFFFFFFu);
  EXPECT_EQ(img.At(0, 0), 0u);
  EXPECT_EQ(img.At(19, 19), 0u);
}

// An enhanced metafile of 96 DPI frame w x h holding the given records and its end.
std::vector<uint8_t> Emf(int w, int h, ByteWriter recs) {
  recs.le32(14).le32(20).le32(0).le32(16).le32(20);
  ByteWriter header;
  const int frameW = int(w * 2540 / 96.0 + 0.5), frameH = int(h * 2540 / 96.0 + 0.5);
  header.le32(1).le32(88).le32(0).le32(0).le32(w - 1).le32(h - 1).le32(0).le32(0).le32(frameW).le32(
      frameH);
  header.le32(0x464D4520)
      .le32(0x10000)
      .le32(88 + uint32_t(recs.bytes.size()))
      .le32(6)
      .le16(1)
      .le16(0);
  header.le32(0).le32(0).le32(0).le32(2400).le32(2400).le32(635).le32(635);
  return header.append(recs.bytes).bytes;
}

// An enhanced metafile of 96 DPI frame w x h with one 2 x 2 bitmap stretched over the
// logical rectangle (x, y, cx, cy) under an anisotropic window of (ww, wh) on the frame.
std::vector<uint8_t> StretchedEmf(int w, int h, int x, int y, int cx, int cy, int ww, int wh) {
  ByteWriter recs;
  recs.le32(17).le32(12).le32(8);           // map mode anisotropic
  recs.le32(9).le32(16).le32(ww).le32(wh);  // window extent
  recs.le32(11).le32(16).le32(w).le32(h);   // viewport extent
  // 2 x 2 bitmap, 24 bits, bottom row first: blue green / red white (top row).
  recs.le32(81).le32(80 + 40 + 16).le32(0).le32(0).le32(0).le32(0);
  recs.le32(x)
      .le32(y)
      .le32(0)
      .le32(0)
      .le32(2)
      .le32(2)
      .le32(80)
      .le32(40)
      .le32(120)
      .le32(16)
      .le32(0)
      .le32(0x00CC0020)
      .le32(cx)
      .le32(cy);
  recs.le32(40).le32(2).le32(2).le16(1).le16(24).le32(0).le32(16).le32(0).le32(0).le32(0).le32(0);
  recs.u8({255, 0, 0, 0, 255, 0, 0, 0}).u8({0, 0, 255, 255, 255, 255, 0, 0});
  return Emf(w, h, recs);
}

TEST(Metafile, StretchesBitmapsThroughTheMapping) {
  // Window 10 x 10 on a 20 x 20 picture: the bitmap at logical (1, 1) size 4 x 2 covers
  // pixels (2, 2)-(9, 5), each source pixel 4 x 2 output pixels.
  const RgbImage img = LoadBytes(EMFFormat(), StretchedEmf(20, 20, 1, 1, 4, 2, 10, 10));
  RgbImage expected = Blank(20, 20);
  FillBox(expected, 2, 2, 6, 4, 0xFF0000);
  FillBox(expected, 6, 2, 10, 4, 0xFFFFFF);
  FillBox(expected, 2, 4, 6, 6, 0x0000FF);
  FillBox(expected, 6, 4, 10, 6, 0x00FF00);
  EXPECT_EQ(img, expected);
  // A negative extent mirrors.
  const RgbImage mirrored = LoadBytes(EMFFormat(), StretchedEmf(4, 2, 2, 0, -2, 1, 2, 1));
  EXPECT_EQ(mirrored.pixels, std::vector<uint32_t>({0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000,
                                                    0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF}));
}

// Found by fuzzing: one polyline record of thousands of points with a wide pen used to
// give every point a round join of up to 2048 vertices, millions of edges in all.
TEST(Metafile, WidePenOnLongPolylineStaysBounded) {
  auto polyline = [](int pen, int y0, int y1) {
    Wmfr r;
    r.rec(0x02FA, {0, pen, 0, 0xFF00, 0}).rec(0x012D, {0});
    std::vector<int> words = {4000};
    for (int i = 0; i < 4000; ++i) words.insert(words.end(), {i / 20 - 92, i % 2 ? y1 : y0});
    r.rec(0x0325, words);
    return LoadBytes(WMFFormat(), Wmf(16, 16, r.b.bytes, 1));
  };
  RgbImage covered = Blank(16, 16);
  FillBox(covered, 0, 0, 16, 16, 0x00FF00);
  EXPECT_EQ(polyline(3000, 0, 16), covered);
  RgbImage band = Blank(16, 16);
  FillBox(band, 0, 5, 16, 11, 0x00FF00);  // a pen 6 wide along y = 8
  EXPECT_EQ(polyline(6, 8, 8), band);
}

// A picture may repaint itself many times over, but work without bound (records x area,
// pens far wider than the picture) is refused, as is a canvas out of all proportion to
// its file.
TEST(Metafile, PicturesThatWouldDrawWithoutBoundAreRefused) {
  auto repeated = [](int side, int pen, uint16_t shape, int count) {
    Wmfr r;
    r.rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x012D, {0});
    r.rec(0x02FA, {pen == 0 ? 5 : 0, pen, 0, 0xFF00, 0}).rec(0x012D, {1});
    for (int i = 0; i < count; ++i) r.rec(shape, {side, side, 0, 0});
    return Wmf(side, side, r.b.bytes, 2);
  };
  constexpr uint16_t kRectangle = 0x041B, kEllipse = 0x0418;
  RgbImage red = Blank(1024, 1024);
  FillBox(red, 0, 0, 1024, 1024, 0xFF0000);
  EXPECT_EQ(LoadBytes(WMFFormat(), repeated(1024, 0, kRectangle, 60)), red);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"200 full-picture rectangles", repeated(1024, 0, kRectangle, 200)},
      {"ellipses outlined by a pen 32767 wide", repeated(256, 32767, kEllipse, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream in(c.file.data(), c.file.size());
    Buffer image;
    EXPECT_THROW(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr), EInvalidImage);
  }
  // 8015 x 23776 pixels from a file with nothing in it
  const std::vector<uint8_t> vast = Wmf(8015, 23776, {}, 0);
  EXPECT_EQ(TestBytes(WMFFormat(), vast), 0);
  TMemoryStream in(vast.data(), vast.size());
  Buffer image;
  EXPECT_THROW(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr), EInvalidImage);
  EXPECT_TRUE(image.Empty());
}

// A 4096 x 4096 RLE8 bitmap of 46 bytes that ends at once: every pixel palette entry 0.
std::vector<uint8_t> EmptyRleDib() {
  ByteWriter d;
  d.le32(40).le32(4096).le32(4096).le16(1).le16(8).le32(1).le32(2).le32(0).le32(0).le32(1).le32(0);
  d.le32(0x00336699);
  d.u8({0, 1});
  return d.bytes;
}

// `count` records that stretch EmptyRleDib over the rectangle (x, y, 1, 1), as a Windows
// and as an enhanced metafile of 16 x 16 pixels.
std::vector<uint8_t> RleRecordsWmf(int count, int x, int y) {
  const std::vector<uint8_t> dib = EmptyRleDib();
  std::vector<int> words = {0x0020, 0x00CC, 0, 4096, 4096, 0, 0, 1, 1, y, x};
  for (size_t i = 0; i < dib.size(); i += 2) words.push_back(dib[i] | dib[i + 1] << 8);
  Wmfr r;
  for (int i = 0; i < count; ++i) r.rec(0x0F43, words);
  return Wmf(16, 16, r.b.bytes, 0);
}

std::vector<uint8_t> RleRecordsEmf(int count, int x, int y) {
  const std::vector<uint8_t> dib = EmptyRleDib();
  const uint32_t size = (80 + uint32_t(dib.size()) + 3) / 4 * 4;
  ByteWriter recs;
  for (int i = 0; i < count; ++i) {
    recs.le32(81).le32(size).le32(0).le32(0).le32(0).le32(0);
    recs.le32(x).le32(y).le32(0).le32(0).le32(4096).le32(4096);
    recs.le32(80).le32(44).le32(124).le32(2).le32(0).le32(0x00CC0020).le32(1).le32(1);
    recs.append(dib);
    recs.bytes.resize(recs.bytes.size() + size - 80 - dib.size(), 0);
  }
  return Emf(16, 16, recs);
}

// Bitmaps pay for the pixels they declare, not for the bytes that declare them, and only
// when they land on the picture: hundreds of tiny records, each a 64 MB bitmap, are
// passed over when they draw outside and refused when they draw inside.
TEST(Metafile, BitmapRecordsPayForThePixelsTheyDeclare) {
  const struct {
    GFXFile& format;
    std::vector<uint8_t> (*file)(int count, int x, int y);
  } kinds[] = {{WMFFormat(), RleRecordsWmf}, {EMFFormat(), RleRecordsEmf}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.format.name);
    EXPECT_EQ(LoadBytes(k.format, k.file(300, 16, 3)), Blank(16, 16)) << "drawn outside";
    EXPECT_EQ(LoadBytes(k.format, k.file(300, 2, -1)), Blank(16, 16)) << "drawn above";
    RgbImage dot = Blank(16, 16);
    dot.pixels[3 * 16 + 2] = 0x336699;
    EXPECT_EQ(LoadBytes(k.format, k.file(1, 2, 3)), dot) << "one drawn";
    const std::vector<uint8_t> many = k.file(300, 2, 3);
    EXPECT_LT(many.size(), 40000u);
    TMemoryStream in(many.data(), many.size());
    Buffer image;
    EXPECT_THROW(k.format.LoadStream(image, &in, 0, nullptr, nullptr), EInvalidImage);
  }
}

// A picture may repaint itself several times over, and a drawing of many records may
// spend in proportion to its records; full repaints of a large picture beyond that are
// refused.
TEST(Metafile, WorkIsBoundedByThePictureAndItsRecords) {
  Wmfr brush;
  brush.rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x012D, {0}).rec(0x02FA, {5, 0, 0, 0, 0});
  brush.rec(0x012D, {1});
  Wmfr repaints = brush;
  for (int i = 0; i < 20; ++i) repaints.rec(0x041B, {4096, 4096, 0, 0});
  const std::vector<uint8_t> large = Wmf(4096, 4096, repaints.b.bytes, 2);
  TMemoryStream in(large.data(), large.size());
  Buffer image;
  EXPECT_THROW(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr), EInvalidImage);

  Wmfr tiles = brush;
  constexpr int kTiles = 80000;
  for (int i = 0; i < kTiles; ++i) {
    const int x = i % 40, y = i / 40 % 40;
    tiles.rec(0x041B, {y + 24, x + 24, y, x});
  }
  RgbImage red = Blank(64, 64);
  FillBox(red, 0, 0, 63, 63, 0xFF0000);
  EXPECT_EQ(LoadBytes(WMFFormat(), Wmf(64, 64, tiles.b.bytes, 2)), red);
}

// The object table gives a new object the lowest free number across a table of 65535,
// however full it is; a full table drops the object.
TEST(Metafile, ObjectTableFillsFromTheLowestFreeNumber) {
  Wmfr r;
  for (int i = 0; i < 0xFFFF; ++i) r.rec(0x02FC, {0, 0x00FF, 0, 0});  // red brushes
  r.rec(0x02FA, {5, 0, 0, 0, 0});                                     // dropped: full
  r.rec(0x01F0, {40000}).rec(0x01F0, {70}).rec(0x01F0, {65534});
  r.rec(0x02FC, {0, 0, 0x00FF, 0});     // blue takes 70
  r.rec(0x02FC, {0, 0xFF00, 0, 0});     // green takes 40000
  r.rec(0x02FA, {5, 0, 0, 0, 0});       // null pen takes 65534
  r.rec(0x02FC, {0, 0xFFFF, 0xFF, 0});  // white: dropped
  r.rec(0x012D, {65534});
  r.rec(0x012D, {70}).rec(0x041B, {1, 1, 0, 0});
  r.rec(0x012D, {40000}).rec(0x041B, {1, 2, 0, 1});
  r.rec(0x012D, {65535}).rec(0x012D, {3}).rec(0x041B, {1, 3, 0, 2});
  EXPECT_EQ(LoadBytes(WMFFormat(), Wmf(3, 1, r.b.bytes, 0xFFFF)),
            (RgbImage{3, 1, {0x0000FF, 0x00FF00, 0xFF0000}}));
}

// Loading a metafile answers the progress hook like every other reader: false stops it.
TEST(Metafile, ProgressCanStopTheLoad) {
  static int asked = 0;
  GFXFile::SetProgFunc(
      nullptr, [](int percent) { return ++asked < 2 || percent < 50; }, nullptr);
  Wmfr r;
  r.rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x012D, {0});
  for (int i = 0; i < 2000; ++i) r.rec(0x041B, {1, 1, 0, 0});
  ByteWriter recs;
  for (int i = 0; i < 2000; ++i) recs.le32(43).le32(24).le32(0).le32(0).le32(1).le32(1);
  const std::vector<uint8_t> files[] = {Wmf(8, 8, r.b.bytes, 1), Emf(8, 8, recs)};
  for (const std::vector<uint8_t>& file : files) {
    asked = 0;
    TMemoryStream in(file.data(), file.size());
    Buffer image;
    EXPECT_FALSE(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr));
    EXPECT_GT(asked, 2);
    EXPECT_LT(in.Position(), int64_t(file.size()) * 3 / 4);
  }
  GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
}

// A window of one unit over a picture 65535 pixels wide maps a logical unit to 65535
// pixels: shapes across the logical range are billions of pixels across. Under the
// sanitizers every float converted to an int must fit; the picture loads or is refused.
TEST(Metafile, ShapesBillionsOfPixelsAcrossConvertNoFloatOutOfRange) {
  auto file = [](int pen, uint16_t shape, std::vector<int> box) {
    ByteWriter b;
    b.le32(0x9AC6CDD7).le16(0).le16(0x8000).le16(0).le16(0x7FFF).le16(100).le16(96).le32(0).le16(0);
    b.le16(1).le16(9).le16(0x300).le32(0).le16(2).le32(0).le16(0);
    Wmfr r;
    r.rec(0x020C, {100, 1});  // window extent 1 x 100
    r.rec(0x02FC, {0, 0x00FF, 0x0000, 0}).rec(0x012D, {0});
    r.rec(0x02FA, {pen == 0 ? 5 : 0, pen, 0, 0xFF00, 0}).rec(0x012D, {1});
    r.rec(shape, box);
    b.append(r.b.bytes);
    b.le32(3).le16(0);
    return b.bytes;
  };
  constexpr uint16_t kEllipse = 0x0418, kRoundRect = 0x061C;
  const std::vector<int> across = {100, 0x7FFF, 0, -0x8000};  // bottom, right, top, left
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"ellipse, no pen", file(0, kEllipse, across)},
      {"ellipse, one-pixel pen", file(1, kEllipse, across)},
      {"ellipse, pen 32767 units wide", file(0x7FFF, kEllipse, {1, 1, 0, 0})},
      {"round rectangle with corners across the range",
       file(0, kRoundRect, {0x7FFF, 0x7FFF, 100, 0x7FFF, 0, -0x8000})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream in(c.bytes.data(), c.bytes.size());
    Buffer image;
    try {
      EXPECT_TRUE(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr));
      EXPECT_EQ(image.Width(), 65535);
    } catch (const EInvalidImage&) {
    }
  }
}

TEST(Metafile, DamagedAndOversizedFilesAreRefused) {
  ScratchDir dir;
  ASSERT_TRUE(SaveFile(WMFFormat(), MakePicture(9, 9, 20, 1), dir / "a.wmf", 24));
  const std::vector<uint8_t> good = ReadBytes(dir / "a.wmf");
  std::vector<uint8_t> cut(good.begin(), good.begin() + 80);
  std::vector<uint8_t> wide = good;
  wide[10] = 0xFF, wide[11] = 0x7F, wide[14] = 1;  // 32767 units at 1 per inch
  std::vector<uint8_t> noInch = good;
  noInch[14] = noInch[15] = 0;
  std::vector<uint8_t> badRecord = good;
  badRecord[40] = 1,
  badRecord[41] = badRecord[42] = badRecord[43] = 0;  // record shorter than its head
  std::vector<uint8_t> hugeDib = good;
  hugeDib[72] = 0xFF, hugeDib[73] = 0x7F;  // the bitmap claims 32767 columns
  for (const auto& bytes : {cut, wide, noInch, badRecord, hugeDib}) {
    TMemoryStream in(bytes.data(), bytes.size());
    Buffer image;
    EXPECT_THROW(WMFFormat().LoadStream(image, &in, 0, nullptr, nullptr), EFilerError);
  }
  EXPECT_EQ(TestBytes(WMFFormat(), wide), 0);
  EXPECT_EQ(TestBytes(EMFFormat(), {1, 0, 0, 0, 88, 0, 0, 0}), 0);
  // Nothing the format cannot hold is written.
  EXPECT_THROW(SaveFile(WMFFormat(), MakePicture(32768, 1, 2, 1), dir / "b.wmf", 24),
               EInvalidImage);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.wmf"));
}

}  // namespace

}  // namespace rasterkit
