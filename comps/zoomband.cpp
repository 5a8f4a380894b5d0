// Band renderer of the image display: nearest-pixel zoom, or smoothed zoom (area averages
// for reductions, Buffer::Scale for enlargements), clipped to the zoomed image, with opaque
// output and gamma lookup.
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

// Which image pixels one screen pixel covers along an axis of a reduction, and how much of
// each: screen pixel s spans image coordinates [s*d/n, (s+1)*d/n); the overlaps are counted
// in 1/n of an image pixel, so that the weights of every screen pixel add up to d.
struct Coverage {
  std::vector<int32_t> first, count;  // per screen pixel: first image pixel, how many
  std::vector<int64_t> weights;       // the counts' weights one after another
  std::vector<size_t> offset;         // where a screen pixel's weights begin

  Coverage(int32_t from, int32_t screenPixels, ZoomRatio zoom) {
    first.resize(static_cast<size_t>(screenPixels));
    count.resize(first.size());
    offset.resize(first.size());
    for (int32_t i = 0; i < screenPixels; ++i) {
      const int64_t lo = (int64_t{from} + i) * zoom.d, hi = lo + zoom.d;
      const int64_t begin = lo / zoom.n, end = (hi - 1) / zoom.n;
      first[i] = static_cast<int32_t>(begin);
      count[i] = static_cast<int32_t>(end - begin + 1);
      offset[i] = weights.size();
      for (int64_t j = begin; j <= end; ++j)
        weights.push_back(std::min(hi, (j + 1) * zoom.n) - std::max(lo, j * zoom.n));
    }
  }
};

// A reduction that smooths: every screen pixel shows the average of the image pixels it
// covers, weighted by how much of each it covers, so that details finer than a screen
// pixel (one-pixel lines) blend in instead of vanishing between samples.
void RenderAreaAverage(const Buffer& src, ZoomRatio zoom, const BandTarget& t, int32_t cols,
                       int32_t rows) {
  const Coverage across(t.left, cols, zoom), down(t.top, rows, zoom);
  const int64_t total = zoom.d * zoom.d;
  std::vector<int64_t> sums(static_cast<size_t>(cols) * 3);
  for (int32_t y = 0; y < rows; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t k = 0; k < down.count[y]; ++k) {
      const int64_t wy = down.weights[down.offset[y] + k];
      const uint32_t* in = src.Row(src.top + down.first[y] + k);
      for (int32_t i = 0; i < cols; ++i) {
        int64_t r = 0, g = 0, b = 0;
        const int64_t* w = &across.weights[across.offset[i]];
        const uint32_t* p = in + across.first[i];
        for (int32_t j = 0; j < across.count[i]; ++j) {
          r += w[j] * ((p[j] >> 16) & 0xFF);
          g += w[j] * ((p[j] >> 8) & 0xFF);
          b += w[j] * (p[j] & 0xFF);
        }
        int64_t* sum = &sums[static_cast<size_t>(i) * 3];
        sum[0] += wy * r, sum[1] += wy * g, sum[2] += wy * b;
      }
    }
    uint32_t* out = TargetRow(t, y);
    for (int32_t i = 0; i < cols; ++i) {
      const int64_t* sum = &sums[static_cast<size_t>(i) * 3];
      auto channel = [total](int64_t v) { return static_cast<uint32_t>((v + total / 2) / total); };
      out[i] = channel(sum[0]) << 16 | channel(sum[1]) << 8 | channel(sum[2]);
    }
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
  if (cols > 0 && rows > 0 && zoom.n < zoom.d) {
    RenderAreaAverage(src, zoom, t, cols, rows);
    FinishRows(transform, t, cols, rows);
  } else if (cols > 0 && rows > 0) {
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
