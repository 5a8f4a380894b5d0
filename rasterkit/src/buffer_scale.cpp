// Buffer::Scale: draws a source buffer scaled, optionally mirrored, into a rectangle,
// with one sample per destination pixel or four averaged ones.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "buffer_sampling.h"
#include "rasterkit/buffer.h"

namespace rasterkit {

namespace {

// Index of the source pixel under the point (k + num/den) * s / d, counted from the source's
// first pixel: floor(((k * den + num) * s) / (den * d)) in exact integers, so that sample
// points falling exactly on a pixel border always pick the pixel to their right.
// k < 2^31, den <= 4 and s < 2^31 keep the product below 2^64.
int32_t SourceIndex(int64_t k, int num, int den, int64_t s, int64_t d) {
  const uint64_t point = static_cast<uint64_t>(k * den + num);
  return static_cast<int32_t>(point * static_cast<uint64_t>(s) / static_cast<uint64_t>(den * d));
}

// One axis of the destination rectangle: at .. at + n - 1, counted from the far end when
// mirrored, and its visible part first .. last.
struct Axis {
  int64_t at, n;
  bool mirrored;
  int64_t first, last;

  Axis(int at_, int size, int lo, int hi)
      : at(at_),
        n(std::abs(int64_t{size})),
        mirrored(size < 0),
        first(std::max<int64_t>(at_, lo)),
        last(std::min<int64_t>(at_ + n - 1, hi)) {}
  bool Visible() const { return first <= last; }
  int64_t Step(int64_t coordinate) const {
    return mirrored ? at + n - 1 - coordinate : coordinate - at;
  }
};

}  // namespace

void Buffer::Scale(Buffer& src, Pair<int> at, Pair<int> size, uint32_t key, int mode) {
  if (src.Empty() || Empty() || size.x == 0 || size.y == 0) return;
  const Axis ax(at.x, size.x, left, right);
  const Axis ay(at.y, size.y, top, bottom);
  if (!ax.Visible() || !ay.Visible()) return;
  const int64_t sw = src.Width(), sh = src.Height();
  const bool nearUnit =
      2 * sw < 3 * ax.n && 2 * sh < 3 * ay.n && 2 * ax.n < 3 * sw && 2 * ay.n < 3 * sh;
  const bool supersample = mode > 0 || (mode < 0 && !nearUnit);
  const size_t cols = static_cast<size_t>(ax.last - ax.first + 1);

  if (!supersample) {
    std::vector<int32_t> column(cols);
    for (size_t i = 0; i < cols; ++i)
      column[i] = SourceIndex(ax.Step(ax.first + i), 1, 2, sw, ax.n);
    for (int64_t y = ay.first; y <= ay.last; ++y) {
      const uint32_t* s = src.Row(src.top + SourceIndex(ay.Step(y), 1, 2, sh, ay.n));
      uint32_t* d = Row(static_cast<int32_t>(y)) + (ax.first - left);
      if (key == sampling::kNoKey) {
        for (size_t i = 0; i < cols; ++i) d[i] = s[column[i]];
      } else {
        for (size_t i = 0; i < cols; ++i) {
          const uint32_t v = s[column[i]];
          if (v != key) d[i] = v;
        }
      }
    }
    return;
  }

  // Samples at a quarter and three quarters of each destination pixel, on both axes.
  std::vector<int32_t> near(cols), far(cols);
  for (size_t i = 0; i < cols; ++i) {
    const int64_t k = ax.Step(ax.first + i);
    near[i] = SourceIndex(k, 1, 4, sw, ax.n);
    far[i] = SourceIndex(k, 3, 4, sw, ax.n);
  }
  for (int64_t y = ay.first; y <= ay.last; ++y) {
    const int64_t k = ay.Step(y);
    const uint32_t* s0 = src.Row(src.top + SourceIndex(k, 1, 4, sh, ay.n));
    const uint32_t* s1 = src.Row(src.top + SourceIndex(k, 3, 4, sh, ay.n));
    uint32_t* d = Row(static_cast<int32_t>(y)) + (ax.first - left);
    if (key == sampling::kNoKey) {
      for (size_t i = 0; i < cols; ++i)
        d[i] = sampling::Average4(s0[near[i]], s0[far[i]], s1[near[i]], s1[far[i]]);
    } else {
      for (size_t i = 0; i < cols; ++i) {
        const uint32_t behind = d[i];
        d[i] = sampling::Average4(
            sampling::Keyed(s0[near[i]], key, behind), sampling::Keyed(s0[far[i]], key, behind),
            sampling::Keyed(s1[near[i]], key, behind), sampling::Keyed(s1[far[i]], key, behind));
      }
    }
  }
}

}  // namespace rasterkit
