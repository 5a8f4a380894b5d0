// The host's callback suites on their own: resampling, preview chunks, colour conversion,
// handles and the tile supplier's reuse and limits.
#include <gtest/gtest.h>

#include "filters/colorservices.h"
#include "filters/displaypixels.h"
#include "filters/handletable.h"
#include "filters/imageservices.h"
#include "filters/tilesupplier.h"
#include "support/testimage.h"

namespace {

// One byte per pixel and no gap between rows. The rectangle is top, left, bottom, right with the
// last two exclusive. The plane refers to the caller's array, which must outlive it.
PSImagePlane Plane(uint8_t* data, int16_t rows, int16_t cols) {
  return {data, {0, 0, rows, cols}, cols, 1};
}

}  // namespace

// Coordinates are fixed-point numbers with 16 bits after the point, so 0x10000 is one pixel and
// 0x18000 is 1.5.
TEST(ImageServices, ResamplingRoundsSixteenBitWeights) {
  // One row 0, 100, 200, 255 and a second row 50 higher (capped).
  uint8_t source[8] = {0, 100, 200, 255, 50, 150, 250, 255};
  struct Case {
    const char* what;
    bool twoD;
    // 0 takes the nearest pixel, 1 blends neighbours.
    int16_t method;
    // One number per output pixel in the one-dimensional case. In two dimensions there are two,
    // the row first: {0x18000, 0x8000} is row 1.5, column 0.5, which gives (50 + 150) / 2 = 100.
    std::vector<PIFixed> coords;
    int expected;
  };
  const std::vector<Case> cases = {
      {"nearest rounds half up", false, 0, {0x18000}, 200},
      {"nearest below half", false, 0, {0x17FFF}, 100},
      {"linear quarter", false, 1, {0x4000}, 25},          // 0 + 100 / 4
      {"linear with rounding", false, 1, {0x15555}, 133},  // 100 + 100 × 0x5555 / 65536 = 133.33
      {"last column is not blended", false, 1, {0x38000}, 255},
      {"bilinear centre", true, 1, {0x8000, 0x8000}, 75},      // (0 + 100 + 50 + 150) / 4
      {"bilinear last row", true, 1, {0x18000, 0x8000}, 100},  // no row below: top row only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // None of the expected values is 0, so a call that writes nothing cannot pass.
    uint8_t out[1] = {0};
    PSImagePlane src = Plane(source, 2, 4), dst = Plane(out, 1, 1);
    PIRect16 area{0, 0, 1, 1};
    // The functions take a pointer to non-const values while the case is const, hence the copy.
    auto coords = c.coords;
    const PIOSErr err = c.twoD ? Interpolate2D(&src, &dst, &area, coords.data(), c.method)
                               : Interpolate1D(&src, &dst, &area, coords.data(), c.method);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(out[0], c.expected);
  }
  // A 7 that must still be there after both refused calls.
  uint8_t out[1] = {7};
  PSImagePlane src = Plane(source, 2, 4), dst = Plane(out, 1, 1);
  PIRect16 area{0, 0, 1, 1};
  // Column 4 is the first one outside the four columns. Column 3.5 in the table above is still
  // accepted, because it starts from an existing pixel.
  PIFixed beyond[1] = {4 << 16};
  EXPECT_NE(Interpolate1D(&src, &dst, &area, beyond, 0), 0);
  // Two rows, where the output plane has one.
  PIRect16 tooBig{0, 0, 2, 1};
  EXPECT_NE(Interpolate1D(&src, &dst, &tooBig, beyond, 0), 0);
  EXPECT_EQ(out[0], 7);
}

TEST(DisplayPixels, RowsComeInChunksOfAtMost32768Bytes) {
  const int32_t width = 3, height = 5000;
  std::vector<uint8_t> bits(size_t(width) * height * 4);
  // The pattern repeats every 256 bytes. Row 2730 starts at byte 32,760, which is 248 within the
  // pattern, so it cannot be mistaken for row 0 or for the row before it.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7);
  PSPixelMap map{1, {0, 0, height, width}, 3, width * 4, 4, 1, bits.data()};
  std::vector<DisplayChunk> chunks;
  std::vector<uint8_t> firstRowOfSecond;
  const PIVRect all{0, 0, height, width};
  ASSERT_EQ(DisplayPixels(&map, &all, 10, 20, nullptr,
                          [&](const DisplayChunk& c) {
                            chunks.push_back(c);
                            // Nine bytes are the three pixels of a row without the three filling
                            // bytes. They are taken during the callback, while the chunk is being
                            // delivered.
                            if (chunks.size() == 2) firstRowOfSecond.assign(c.bits, c.bits + 9);
                          }),
            0);
  // 12 bytes a row (9 padded to 4): 2730 rows fit into 32,768 bytes.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].rows, 2730);
  EXPECT_EQ(chunks[1].rows, height - 2730);
  // The target row moves on with the rows already sent: 10 + 2730 = 2740. Without this the second
  // chunk would be drawn over the first.
  EXPECT_EQ(chunks[1].dstRow, 10 + 2730);
  // One more row would make 32,772 bytes and exceed the limit.
  EXPECT_EQ(chunks[0].rowBytes * chunks[0].rows, 32760);
  std::vector<uint8_t> expected;
  for (int x = 0; x < width; ++x) {
    const uint8_t* p = bits.data() + size_t(2730) * width * 4 + size_t(x) * 4;
    // The source holds red, green, blue and an unused fourth byte, while the chunk wants blue
    // first.
    expected.insert(expected.end(), {p[2], p[1], p[0]});
  }
  EXPECT_EQ(firstRowOfSecond, expected);

  int calls = 0;
  // Two bytes per pixel cannot hold three colours. Such a map is accepted with 0 but draws
  // nothing, while an area reaching one row beyond the map is an error.
  map.colBytes = 2;
  EXPECT_EQ(DisplayPixels(&map, &all, 0, 0, nullptr, [&](const DisplayChunk&) { ++calls; }), 0);
  map.colBytes = 4;
  const PIVRect outside{0, 0, height + 1, width};
  EXPECT_NE(DisplayPixels(&map, &outside, 0, 0, nullptr, [&](const DisplayChunk&) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
}

TEST(ColourServices, CmykIsTheComplementAndReturnsUnchanged) {
  // The step changes all three colour bytes at once and visits about 250 colours spread over the
  // whole range.
  for (uint32_t rgb = 0; rgb < 0x1000000; rgb += 0x010305) {
    int16_t cmyk[4];
    RgbToCmyk(rgb, cmyk);
    ASSERT_EQ(cmyk[0], 255 - int(rgb >> 16));
    ASSERT_EQ(cmyk[3], 0);
    // The way back is exact because black is 0, so no sum of ink and black exceeds 255 and gets
    // capped.
    ASSERT_EQ(CmykToRgb(cmyk), rgb);
  }
  // Magenta 250 plus black 10 is 260 and must be capped at 255. Uncapped, green would become -5
  // and disturb the other channels.
  const int16_t withBlack[4] = {100, 250, 0, 10};
  EXPECT_EQ(CmykToRgb(withBlack), 0x9100F5u);  // 255-110, 255-min(255,260), 255-10
}

TEST(ColourServices, ShortRecordsAndUnknownSpacesAreRefused) {
  ColorContext context;
  PIColorServicesInfo info{};
  // One byte below the smallest accepted record. Each later step first mends the previous cause,
  // so every refusal has a single reason.
  info.infoSize = kColorServicesInfoMinSize - 1;
  info.selector = plugIncolorServicesConvertColor;
  EXPECT_EQ(ServeColorServices(info, context), -1);
  info.infoSize = sizeof(info);
  info.sourceSpace = 3;  // Lab
  EXPECT_EQ(ServeColorServices(info, context), -1);
  info.sourceSpace = plugIncolorServicesRGBSpace;
  info.resultSpace = 5;  // HSL
  EXPECT_EQ(ServeColorServices(info, context), -1);
  info.selector = plugIncolorServicesGetSpecialColor;
  info.resultSpace = plugIncolorServicesRGBSpace;
  info.selectorParameter.specialColorID = 2;
  EXPECT_EQ(ServeColorServices(info, context), -1);
}

TEST(HandleTable, ForeignAndMisalignedHandlesAreIgnored) {
  HandleTable table;
  PIHandle a = table.New(4);
  ASSERT_NE(a, nullptr);
  // One byte into a genuine slot: the address lies within the table's range but is not the start
  // of a handle.
  PIHandle inside = reinterpret_cast<PIHandle>(reinterpret_cast<char*>(a) + 1);
  table.Dispose(inside);
  EXPECT_EQ(table.SetSize(inside, 8), -1);
  // Neither call with the shifted handle may have touched the real one, so its size is still 4.
  EXPECT_EQ(table.Size(a), 4);
  EXPECT_EQ(table.New(-1), nullptr);
  table.Dispose(a);
  table.Dispose(a);  // a second dispose of a freed slot does nothing
  // Counting the second dispose would take the unsigned number below zero and make it huge.
  EXPECT_EQ(table.InUse(), 0u);
  BufferPool pool;
  PIBufferID id = nullptr;
  EXPECT_EQ(pool.Allocate(16, &id), 0);
  // The id is the address of the buffer itself, so locking has nothing to look up or move.
  EXPECT_EQ(pool.Lock(id), reinterpret_cast<char*>(id));
  // An address the pool did not hand out. The one real buffer must still be counted afterwards.
  pool.Free(reinterpret_cast<PIBufferID>(&pool));
  EXPECT_EQ(pool.InUse(), 1u);
}

// Advance reads the wanted rectangle and planes from the record and writes the data pointer and
// its strides back into it. The same record serves for all three requests.
TEST(TileSupplier, ContainedRequestsReuseTheInputTile) {
  TestImage image(40, 30), copy(image);
  TileSupplier tiles(image.image, copy.image, 0, {0, 0, 30, 40});
  FilterRecord r{};
  r.inRect = {0, 0, 30, 40};
  r.inHiPlane = 2;
  ASSERT_EQ(tiles.Advance(r), 0);
  // Keeps the address of the full tile, to show that the next answer points into the same memory.
  const auto* whole = static_cast<uint8_t*>(r.inData);
  r.inRect = {5, 6, 10, 12};
  ASSERT_EQ(tiles.Advance(r), 0);
  // Five rows of 40 × 3 bytes plus six columns of 3 bytes: 618 bytes into the tile.
  EXPECT_EQ(static_cast<uint8_t*>(r.inData), whole + 5 * 40 * 3 + 6 * 3);
  // The stride remains that of the full tile. A filter that assumed 6 × 3 = 18 bytes for its
  // narrower request would read wrong rows.
  EXPECT_EQ(r.inRowBytes, 120);
  // Another plane range cannot reuse the tile.
  r.inLoPlane = 1;
  ASSERT_EQ(tiles.Advance(r), 0);
  EXPECT_EQ(r.inColumnBytes, 2);
  // The tile now starts with plane 1, so its first byte is the green of row 5, column 6.
  EXPECT_EQ(static_cast<uint8_t*>(r.inData)[0], Green(image.At(6, 5)));
}

TEST(TileSupplier, MaskTilesFollowTheSelectionInsideTheFilterRectangle) {
  TestImage image(12, 10);
  // The selection counts columns 2 to 9 and rows 2 to 7 inclusively. filterRect below covers the
  // same area, but in the order top, left, bottom, right with exclusive ends.
  image.Select({2, 2, 9, 7}, 0x04000000);
  TestImage copy(image);
  const PIRect16 filterRect{2, 2, 8, 10};
  TileSupplier tiles(image.image, copy.image, 0x04000000, filterRect);
  FilterRecord r{};
  // Asks for the whole image, beyond the filter rectangle on all sides; those pixels must come
  // back as 0.
  r.maskRect = {0, 0, 10, 12};
  ASSERT_EQ(tiles.Advance(r), 0);
  const auto* mask = static_cast<uint8_t*>(r.maskData);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = y >= 2 && y < 8 && x >= 2 && x < 10;
      // Rows are found through maskRowBytes, which need not equal the width.
      ASSERT_EQ(mask[y * r.maskRowBytes + x], inside && (image.At(x, y) & 0x04000000) ? 255 : 0)
          << x << "," << y;
    }
}

TEST(TileSupplier, ImpossibleRequestsFailThatRequest) {
  TestImage image(4, 4), copy(image);
  TileSupplier tiles(image.image, copy.image, 0, {0, 0, 4, 4});
  struct Case {
    const char* what;
    PIRect16 rect;
    int16_t lo, hi, pre;
    PIOSErr err;
  };
  // The first three requests contradict themselves. The last is well formed but needs 65,535 ×
  // 65,535 × 103 bytes with its 3 planes and 100 dummies, about 442 billion, so the size must be
  // worked out in 64 bits and the answer is a memory error.
  for (const Case& c :
       {Case{"planes beyond blue", {0, 0, 4, 4}, 0, 3, 0, piParamErr},
        Case{"reversed planes", {0, 0, 4, 4}, 2, 1, 0, piParamErr},
        Case{"negative dummies", {0, 0, 4, 4}, 0, 2, -1, piParamErr},
        Case{"far too large", {-32768, -32768, 32767, 32767}, 0, 2, 100, piMemFullErr}}) {
    SCOPED_TRACE(c.what);
    FilterRecord r{};
    r.inRect = c.rect;
    r.inLoPlane = c.lo;
    r.inHiPlane = c.hi;
    r.inPreDummyPlanes = c.pre;
    EXPECT_EQ(tiles.Advance(r), c.err);
    // A refused request must not leave a pointer that a filter could use by mistake.
    EXPECT_EQ(r.inData, nullptr);
  }
}
