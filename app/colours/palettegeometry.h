// Where the palette bar's cells lie: columns of 4, 8 or 16 cells, every column 64 pixels
// high, in buffer pixels (the bar shows them at twice that size).
#pragma once

#include <cstdint>

inline constexpr int32_t kMinPaletteCount = 8, kMaxPaletteCount = 256;

// A palette size as the bar takes it: at least 8, rounded up to a multiple of 4, at
// most 256, whatever a setting or a palette file asked for.
int32_t PaletteSizeFor(int64_t requested);

struct PaletteGeometry {
  int32_t perColumn = 4;     // p
  int32_t cellHeight = 16;   // h = 64 / p
  int32_t columns = 2;       // c
  int32_t columnWidth = 14;  // w
  int32_t Width() const { return columns * columnWidth; }
  static constexpr int32_t Height() { return 64; }
};

// The layout of count cells (count as PaletteSizeFor gives it).
PaletteGeometry PaletteGeometryFor(int32_t count);
// The cell under buffer pixel (x, y); -1 outside the cells.
int32_t PaletteIndexAt(const PaletteGeometry& g, int32_t x, int32_t y);
struct PaletteCell {
  int32_t left, top, right, bottom;  // inclusive
};
PaletteCell PaletteCellRect(const PaletteGeometry& g, int32_t index);
