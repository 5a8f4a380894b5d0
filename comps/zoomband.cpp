// Band renderer of the image display: nearest-pixel zoom or pre-scaling through
// Buffer::Scale, clipped to the zoomed image, with opaque output and gamma lookup.
#include "comps/zoomband.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

constexpr uint32_t kOpaque = 0xFF000000;

struct Plain {
  uint32_t operator()(uint32_t p) const { return p | kOpaque; }
};

struct Corrected {
  const GammaTable& table;
  uint32_t operator()(uint32_t p) const {
    return kOpaque | uint32_t{table.red[(p >> 16) & 0xFF]} << 16 |
           uint32_t{table.green[(p >> 8) & 0xFF]} << 8 | table.blue[p & 0xFF];
  }
};

int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

// Screen columns or rows from `from` on, at most `count`, that the zoomed extent covers.
int32_t Covered(int64_t extent, int32_t from, int32_t count) {
  return static_cast<int32_t>(std::clamp<int64_t>(extent - from, 0, count));
}

uint32_t* TargetRow(const BandTarget& t, int32_t y) { return t.pixels + y * t.stride; }

void FillRest(const BandTarget& t, int32_t cols, int32_t rows, uint32_t background) {
  for (int32_t y = 0; y < t.height; ++y) {
    uint32_t* row = TargetRow(t, y);
    std::fill(row + (y < rows ? cols : 0), row + t.width, background);
  }
}

template <typename Transform>
void RenderNearest(const Buffer& src, ZoomRatio zoom, Transform transform, const BandTarget& t,
                   int32_t cols, int32_t rows) {
  if (cols == 0) return;
  std::vector<int32_t> column;
  const bool unit = zoom.n == zoom.d;
  if (!unit) {
    column.resize(static_cast<size_t>(cols));
    for (int32_t i = 0; i < cols; ++i)
      column[i] = static_cast<int32_t>(ScreenToImage(int64_t{t.left} + i, zoom));
  }
  int64_t previous = -1;
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t* out = TargetRow(t, y);
    const int64_t sy = ScreenToImage(int64_t{t.top} + y, zoom);
    if (sy == previous) {
      // Magnified rows repeat: copy the finished row above.
      std::memcpy(out, out - t.stride, static_cast<size_t>(cols) * sizeof(uint32_t));
      continue;
    }
    previous = sy;
    const uint32_t* in = src.Row(src.top + static_cast<int32_t>(sy));
    if (unit) {
      in += t.left;
      for (int32_t i = 0; i < cols; ++i) out[i] = transform(in[i]);
    } else {
      for (int32_t i = 0; i < cols; ++i) out[i] = transform(in[column[i]]);
    }
  }
}

template <typename Transform>
void FinishRows(Transform transform, const BandTarget& t, int32_t cols, int32_t rows) {
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t* row = TargetRow(t, y);
    for (int32_t i = 0; i < cols; ++i) row[i] = transform(row[i]);
  }
}

template <typename Transform>
void Render(const Buffer& src, ZoomRatio zoom, bool prescale, Transform transform,
            uint32_t background, const BandTarget& t) {
  const int64_t w = src.Width(), h = src.Height();
  if (!prescale) {
    const int32_t cols = Covered(CeilDiv(w * zoom.n, zoom.d), t.left, t.width);
    const int32_t rows = Covered(CeilDiv(h * zoom.n, zoom.d), t.top, t.height);
    RenderNearest(src, zoom, transform, t, cols, rows);
    FillRest(t, cols, rows, background);
    return;
  }
  // Buffer::Scale writes only what the truncated zoomed size covers: clip to it so that
  // no pixel of the band is left unwritten.
  const int64_t zw = std::min<int64_t>(w * zoom.n / zoom.d, INT_MAX);
  const int64_t zh = std::min<int64_t>(h * zoom.n / zoom.d, INT_MAX);
  const int32_t cols = Covered(zw, t.left, t.width), rows = Covered(zh, t.top, t.height);
  if (cols > 0 && rows > 0) {
    Buffer view;
    view.Alloc(Pair<int>(cols, rows), t.pixels, static_cast<int>(t.stride));
    // Scale only reads the source; its interface is not const.
    view.Scale(const_cast<Buffer&>(src), Pair<int>(-t.left, -t.top),
               Pair<int>(static_cast<int>(zw), static_cast<int>(zh)), 0xFFFFFFFF, 0);
    FinishRows(transform, t, cols, rows);
  }
  FillRest(t, cols, rows, background);
}

}  // namespace

void RenderZoomedBand(const Buffer& src, ZoomRatio zoom, bool prescale, const GammaTable* gamma,
                      uint32_t background, const BandTarget& target) {
  if (target.width <= 0 || target.height <= 0) return;
  const BandTarget& t = target;
  if (src.Empty()) {
    FillRest(t, 0, 0, background | kOpaque);
    return;
  }
  if (gamma)
    Render(src, zoom, prescale, Corrected{*gamma}, background | kOpaque, t);
  else
    Render(src, zoom, prescale, Plain{}, background | kOpaque, t);
}
