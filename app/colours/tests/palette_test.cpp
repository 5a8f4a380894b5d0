// The palette bar's colours and cells: the default palette's entries, the size rounding
// and layout table, cells and positions as inverses of each other, and the bar's buffer
// after resizing and storing single cells.
#include <gtest/gtest.h>

#include <QToolBar>

#include "colours/defaultpalette.h"
#include "colours/palettebar.h"
#include "colours/palettegeometry.h"
#include "comps/tbuffer.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "support/qt_app.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// The samples pin the table's structure: 16 fixed colours, seven ramps of 16 entries and four
// gradients of 32. A ramp climbs in steps of 16, but its sixteenth step would be 256 and is 255
// instead: entry 30 is 0x0000F0 and entry 31 is 0x0000FF.
TEST(DefaultPaletteTest, GoldenEntries) {
  const PaletteTable table = DefaultPalette();
  const int32_t fixed[16] = {0x000000, 0x00FFFF, 0x0000FF, 0xFF00FF, 0x00FF00, 0xFFFF00,
                             0xFF0000, 0xFFFFFF, 0x808080, 0x008080, 0x000080, 0x800080,
                             0x008000, 0x808000, 0x800000, 0xAAAAAA};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], fixed[i]) << i;
  const struct {
    int index;
    int32_t colour;
  } golden[] = {
      {16, 0x000010},
      {17, 0x000020},
      {30, 0x0000F0},
      {31, 0x0000FF},
      {32, 0x001000},
      {47, 0x00FF00},
      {48, 0x001010},
      {63, 0x00FFFF},
      {64, 0x100000},
      {79, 0xFF0000},
      {80, 0x100010},
      {95, 0xFF00FF},
      {96, 0x101000},
      {111, 0xFFFF00},
      {112, 0x101010},
      {126, 0xF0F0F0},
      {127, 0xFFFFFF},
      // Gradients: f = 255k/31, l = 255(31-k)/31; k = 15 gives f 123 (0x7B), l 131 (0x83).
      {128, 0x0000FF},
      {143, 0x7B0083},
      {159, 0xFF0000},
      {160, 0xFF0000},
      {175, 0x837B00},
      {191, 0x00FF00},
      {192, 0x00FF00},
      {207, 0x7BFF00},
      {223, 0xFFFF00},
      {224, 0xFFFF00},
      {239, 0x83837B},
      {255, 0x0000FF},
  };
  for (const auto& entry : golden) EXPECT_EQ(table[entry.index], entry.colour) << entry.index;
}

// Each row holds a request and the layout worked out for it. For example, 20 is a multiple of
// neither 8 nor 16, so it keeps 4 cells to a column: 20 / 4 = 5 columns, each 32 / 5 = 6 wide, 30
// pixels in all.
TEST(PaletteGeometryTest, SizesAndLayouts) {
  struct Case {
    // 64 bits wide so that a huge request reaches the clamp intact: the low 32 bits of 1 << 40 are
    // all 0, and narrowing first would give 8 cells instead of 256.
    int64_t requested;
    int32_t count, perColumn, cellHeight, columns, columnWidth, width;
  };
  for (const Case& c : {
           Case{5, 8, 4, 16, 2, 14, 28},         // 2 columns of 4 cells 14 x 16
           Case{8, 8, 4, 16, 2, 14, 28},         //
           Case{13, 16, 4, 16, 4, 7, 28},        // 16 needs 33 for columns of 16, 17 for 8
           Case{20, 20, 4, 16, 5, 6, 30},        // 5 columns of width 6
           Case{40, 40, 8, 8, 5, 6, 30},         // cells 6 x 8
           Case{48, 48, 16, 4, 3, 10, 30},       //
           Case{256, 256, 16, 4, 16, 4, 64},     // cells 4 x 4, 64 x 64
           Case{252, 252, 4, 16, 63, 16, 1008},  // narrow columns take the cell height
           // Whatever a setting or a palette file asks for, the table holds 256.
           Case{257, 256, 16, 4, 16, 4, 64},
           Case{100000, 256, 16, 4, 16, 4, 64},
           Case{int64_t{1} << 40, 256, 16, 4, 16, 4, 64},
           Case{-3, 8, 4, 16, 2, 14, 28},
           Case{0, 8, 4, 16, 2, 14, 28},
       }) {
    const int32_t count = PaletteSizeFor(c.requested);
    EXPECT_EQ(count, c.count) << c.requested;
    const PaletteGeometry g = PaletteGeometryFor(count);
    EXPECT_EQ(g.perColumn, c.perColumn) << c.requested;
    EXPECT_EQ(g.cellHeight, c.cellHeight) << c.requested;
    EXPECT_EQ(g.columns, c.columns) << c.requested;
    EXPECT_EQ(g.columnWidth, c.columnWidth) << c.requested;
    EXPECT_EQ(g.Width(), c.width) << c.requested;
  }
}

// Goes through each size PaletteSizeFor can return and each pixel of its layout, so PaletteIndexAt
// and PaletteCellRect are held to be inverses everywhere and not just at sample points.
TEST(PaletteGeometryTest, EveryPixelBelongsToTheCellWhoseRectangleHoldsIt) {
  for (int32_t count = 8; count <= 256; count += 4) {
    const PaletteGeometry g = PaletteGeometryFor(count);
    std::vector<int> pixels(static_cast<size_t>(count), 0);
    for (int32_t y = 0; y < PaletteGeometry::Height(); ++y)
      for (int32_t x = 0; x < g.Width(); ++x) {
        const int32_t index = PaletteIndexAt(g, x, y);
        ASSERT_TRUE(index >= 0 && index < count) << count << ": " << x << "," << y;
        const PaletteCell cell = PaletteCellRect(g, index);
        ASSERT_TRUE(x >= cell.left && x <= cell.right && y >= cell.top && y <= cell.bottom)
            << count;
        ++pixels[static_cast<size_t>(index)];
      }
    // Equal totals for all cells show that the last column is full too: no index is left without
    // pixels, and none is cut short.
    for (int32_t i = 0; i < count; ++i)
      EXPECT_EQ(pixels[static_cast<size_t>(i)], g.columnWidth * g.cellHeight)
          << count << " cell " << i;
    // Coordinates start at 0, so the width and the height are themselves the first positions
    // outside.
    EXPECT_EQ(PaletteIndexAt(g, g.Width(), 0), -1);
    EXPECT_EQ(PaletteIndexAt(g, 0, 64), -1);
    EXPECT_EQ(PaletteIndexAt(g, -1, 0), -1);
  }
}

class PaletteBarTest : public ::testing::Test {
 protected:
  // Runs after bar_ has been constructed, so this count alone does not lay out the bar. Cells()
  // takes the count from the settings and the layout from the bar, and the two are sure to agree
  // only after a call of SetPaletteSize.
  void SetUp() override { program_.settings.PaletteCount = 8; }
  // The colour each cell shows in the bar's buffer, checked over the whole cell.
  std::vector<uint32_t> Cells() {
    const rasterkit::Buffer& buffer = *bar_.Holder()->GetBuffer();
    std::vector<uint32_t> cells;
    for (int i = 0; i < program_.settings.PaletteCount; ++i) {
      const PaletteCell cell = PaletteCellRect(bar_.Geometry(), i);
      const uint32_t colour = buffer.At(cell.left, cell.top);
      for (int y = cell.top; y <= cell.bottom; ++y)
        for (int x = cell.left; x <= cell.right; ++x) EXPECT_EQ(buffer.At(x, y), colour) << i;
      cells.push_back(colour);
    }
    return cells;
  }

  Program program_;
  QToolBar toolbar_;
  PaletteBar bar_{program_, toolbar_};
};

TEST_F(PaletteBarTest, ResizingKeepsTheTableAndTheHolderIsTwiceTheBuffer) {
  bar_.SetPaletteSize(13, true);
  EXPECT_EQ(program_.settings.PaletteCount, 16);
  const PaletteTable table = DefaultPalette();
  EXPECT_EQ(Cells(), std::vector<uint32_t>(table.begin(), table.begin() + 16));
  // 16 cells make 4 columns of width 7, a buffer of 28 x 64, shown at zoom 2.
  EXPECT_EQ(bar_.Holder()->size(), QSize(56, 128));
  EXPECT_EQ(bar_.Holder()->GetZoom(), 2);

  bar_.SetPaletteEntry(3, 0x123456);
  bar_.SetPaletteEntry(20, 0xABCDEF);  // beyond the cells shown: kept for later
  // The nearest index beyond either end of the 256 entries.
  bar_.SetPaletteEntry(256, 0x111111);
  bar_.SetPaletteEntry(-1, 0x111111);
  EXPECT_EQ(Cells()[3], 0x123456u);
  // Without regenerate the larger bar must bring out entry 20, stored while it was not shown, and
  // leave the untouched entries at their defaults. 40 cells make 5 columns of width 6, so the view
  // is 2 * 30 = 60 wide.
  bar_.SetPaletteSize(40, false);
  EXPECT_EQ(program_.settings.PaletteCount, 40);
  EXPECT_EQ(bar_.Holder()->size(), QSize(60, 128));
  const std::vector<uint32_t> cells = Cells();
  EXPECT_EQ(cells[3], 0x123456u);
  EXPECT_EQ(cells[20], 0xABCDEFu);
  EXPECT_EQ(cells[39], static_cast<uint32_t>(table[39]));
  EXPECT_EQ(bar_.Colors().size(), 40u);
  EXPECT_EQ(bar_.PaletteCellEnd(9), QPoint(11, 15));  // column 1, row 1 of cells 6 x 8
  // Back from the pixel: row 15 / 8 = 1 and column 11 / 6 = 1 give 1 + 1 * 8 = 9.
  EXPECT_EQ(bar_.PaletteIndexAt(11, 15), 9);

  bar_.SetPaletteSize(1000, true);  // an unchecked setting or palette file
  EXPECT_EQ(program_.settings.PaletteCount, 256);
  EXPECT_EQ(Cells()[255], static_cast<uint32_t>(table[255]));
  // This cell held 0x123456 until now; regenerating overwrites stored colours, so the default
  // 0xFF00FF is back.
  EXPECT_EQ(Cells()[3], static_cast<uint32_t>(table[3]));
}

}  // namespace
