/*
 * Lays out the palette cells column by column and converts between a cell index and its pixels:
 * PaletteGeometryFor fixes the grid, which PaletteIndexAt and PaletteCellRect then read in
 * opposite directions.
 */
#include "colours/palettegeometry.h"

#include <algorithm>

int32_t PaletteSizeFor(int64_t requested) {
  const int64_t size = std::clamp<int64_t>(requested, kMinPaletteCount, kMaxPaletteCount);
  return static_cast<int32_t>((size + 3) / 4 * 4);
}

PaletteGeometry PaletteGeometryFor(int32_t count) {
  count = PaletteSizeFor(count);
  PaletteGeometry g;
  if (count >= 33 && count % 16 == 0)
    g.perColumn = 16;
  else if (count >= 17 && count % 8 == 0)
    g.perColumn = 8;
  else
    g.perColumn = 4;
  g.cellHeight = 64 / g.perColumn;
  g.columns = count / g.perColumn;
  // 28 / columns rounded up, so the cells span at least 28 pixels: 5 columns give 32 / 5 = 6, 30
  // in all.
  g.columnWidth = (g.columns + 27) / g.columns;
  if (g.columnWidth < 4) g.columnWidth = g.cellHeight;
  return g;
}

int32_t PaletteIndexAt(const PaletteGeometry& g, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= g.Width() || y >= g.Height()) return -1;
  return y / g.cellHeight + (x / g.columnWidth) * g.perColumn;
}

PaletteCell PaletteCellRect(const PaletteGeometry& g, int32_t index) {
  const int32_t column = index / g.perColumn, row = index % g.perColumn;
  return {column * g.columnWidth, row * g.cellHeight, (column + 1) * g.columnWidth - 1,
          (row + 1) * g.cellHeight - 1};
}
