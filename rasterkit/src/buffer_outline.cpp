// Buffer::OutlineEQ and Buffer::OutlineNE: paint the one-pixel outer border of a region.
#include "rasterkit/buffer.h"

namespace rasterkit {

namespace {

// Paints every non-region pixel that touches a region pixel in any of the 8 directions.
// Painting never turns a pixel into a region pixel or out of one, so one top-to-bottom
// pass with the pixels changed in place yields the outline of the region as it was.
template <typename IsRegion>
void PaintOutline(Buffer& b, uint32_t colour, IsRegion isRegion) {
  if (b.Empty()) return;
  const int32_t w = b.Width();
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    uint32_t* row = b.Row(y);
    uint32_t* above = y > b.top ? b.Row(y - 1) : nullptr;
    uint32_t* below = y < b.bottom ? b.Row(y + 1) : nullptr;
    auto paint = [&](uint32_t* r, int32_t x) {
      if (r && !isRegion(r[x])) r[x] = colour;
    };
    bool prev = false, cur = isRegion(row[0]);
    for (int32_t x = 0; x < w; ++x) {
      const bool next = x + 1 < w && isRegion(row[x + 1]);
      if (prev || cur || next) {
        paint(row, x);
        paint(above, x);
        paint(below, x);
      }
      prev = cur;
      cur = next;
    }
  }
}

}  // namespace

void Buffer::OutlineEQ(uint32_t value, uint32_t colour) {
  if (colour == value) return;  // painting would grow the region without end
  PaintOutline(*this, colour, [value](uint32_t p) { return p == value; });
}

void Buffer::OutlineNE(uint32_t value, uint32_t colour) {
  PaintOutline(*this, colour, [value, colour](uint32_t p) { return p != value && p != colour; });
}

}  // namespace rasterkit
