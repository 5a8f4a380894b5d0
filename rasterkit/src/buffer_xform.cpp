// Buffer::XFormLin and Buffer::Render: draws a source buffer through a 2 x 2 linear map and
// an offset, scan-converting the mapped source rectangle into per-row spans.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "buffer_sampling.h"
#include "rasterkit/buffer.h"

namespace rasterkit {

namespace {

// One destination pixel may stand for at most this many source pixels along an axis; a map
// that shrinks more (or is singular) draws nothing.
constexpr double kMaxInverseCoefficient = 16777216.0;
constexpr double kFixedOne = 4294967296.0;  // 32.32 fixed point

bool Invert(const Matrix2D& m, Matrix2D& inverse) {
  const double det = m.a11 * m.a22 - m.a12 * m.a21;
  inverse = {m.a22 / det, -m.a12 / det, -m.a21 / det, m.a11 / det};
  for (double c :
       {m.a11, m.a12, m.a21, m.a22, det, inverse.a11, inverse.a12, inverse.a21, inverse.a22}) {
    if (!std::isfinite(c)) return false;
  }
  for (double c : {inverse.a11, inverse.a12, inverse.a21, inverse.a22}) {
    if (std::fabs(c) > kMaxInverseCoefficient) return false;
  }
  return det != 0;
}

bool SupersampleFor(const Matrix2D& m) {
  const double s1 = std::sqrt(m.a11 * m.a11 + m.a12 * m.a12);
  const double s2 = std::sqrt(m.a21 * m.a21 + m.a22 * m.a22);
  return s1 >= 1.5 || s1 <= 0.67 || s2 >= 1.5 || s2 <= 0.67;
}

// Floor division for half columns, which may be negative.
int64_t HalfToColumn(int64_t half) { return half >= 0 ? half / 2 : -((1 - half) / 2); }

// Source positions of evenly spaced samples from `from` to `to` (inclusive, `steps` steps
// apart), in 32.32 fixed point relative to the source's first pixel. Both ends are clamped
// into the source, so every position in between reads inside it however the end points
// were rounded.
class SourceWalk {
 public:
  SourceWalk(const Buffer& src, Pair<double> from, Pair<double> to, int64_t steps)
      : src_(src),
        x_(ToFixed(from.x, src.Width())),
        y_(ToFixed(from.y, src.Height())),
        dx_(steps ? (ToFixed(to.x, src.Width()) - x_) / steps : 0),
        dy_(steps ? (ToFixed(to.y, src.Height()) - y_) / steps : 0) {}

  uint32_t Next() {
    const uint32_t p = src_.pixels[(y_ >> 32) * src_.stride + (x_ >> 32)];
    x_ += dx_;
    y_ += dy_;
    return p;
  }

 private:
  static int64_t ToFixed(double v, int64_t size) {
    const int64_t f =
        static_cast<int64_t>(std::clamp(v, 0.0, static_cast<double>(size)) * kFixedOne);
    return std::min(f, (size << 32) - 1);
  }

  const Buffer& src_;
  int64_t x_, y_, dx_, dy_;
};

}  // namespace

std::vector<Buffer::Span> Buffer::Render(const Pair<double>* quad, Pair<int>& origin, int& rows,
                                         int supersample) {
  origin = {0, 0};
  rows = 0;
  if (Empty()) return {};
  double ymin = quad[0].y, ymax = quad[0].y;
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(quad[i].x) || !std::isfinite(quad[i].y)) return {};
    ymin = std::min(ymin, quad[i].y);
    ymax = std::max(ymax, quad[i].y);
  }

  // Sub-row j lies at height top + (j + 0.5) / sub; only those within the quadrilateral's
  // height are kept.
  const int sub = supersample ? 2 : 1;
  const int64_t subRows = int64_t{Height()} * sub;
  auto firstAtOrBelow = [&](double y) {
    return static_cast<int64_t>(
        std::ceil(std::clamp((y - top) * sub - 0.5, -1.0, double(subRows))));
  };
  auto lastAtOrAbove = [&](double y) {
    return static_cast<int64_t>(
        std::floor(std::clamp((y - top) * sub - 0.5, -1.0, double(subRows))));
  };
  const int64_t j0 = std::max<int64_t>(firstAtOrBelow(ymin), 0);
  const int64_t j1 = std::min<int64_t>(lastAtOrAbove(ymax), subRows - 1);
  if (j0 > j1) return {};
  auto height = [&](int64_t j) { return top + (2 * j + 1) / (2.0 * sub); };

  std::vector<double> lo(j1 - j0 + 1, HUGE_VAL), hi(j1 - j0 + 1, -HUGE_VAL);
  for (int e = 0; e < 4; ++e) {
    Pair<double> a = quad[e], b = quad[(e + 1) % 4];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    const double slope = (b.x - a.x) / (b.y - a.y);
    const int64_t from = std::max(firstAtOrBelow(a.y), j0), to = std::min(lastAtOrAbove(b.y), j1);
    for (int64_t j = from; j <= to; ++j) {
      const double x = a.x + (height(j) - a.y) * slope;
      lo[j - j0] = std::min(lo[j - j0], x);
      hi[j - j0] = std::max(hi[j - j0], x);
    }
  }

  // Columns whose sample points lie within each sub-row's extent: pixel centres, or the
  // quarter points of each pixel (in half columns) when supersampling.
  const double minColumn = double(left) * sub, maxColumn = double(right) * sub + (sub - 1);
  std::vector<Span> spans(lo.size());
  for (size_t i = 0; i < lo.size(); ++i) {
    spans[i] = {1, 0};
    if (lo[i] > hi[i]) continue;
    const double first = std::ceil(lo[i] * sub - 0.5), last = std::floor(hi[i] * sub - 0.5);
    if (first > maxColumn || last < minColumn || first > last) continue;
    spans[i] = {static_cast<int64_t>(std::max(first, minColumn)),
                static_cast<int64_t>(std::min(last, maxColumn))};
  }

  // Drop the rows without any span at both ends.
  auto rowEmpty = [&](size_t r) {
    for (int s = 0; s < sub; ++s) {
      if (spans[r * sub + s].start <= spans[r * sub + s].end) return false;
    }
    return true;
  };
  const int64_t firstRow = j0 / sub;  // j0 may be the second sub-row of its row
  if (j0 % sub) spans.insert(spans.begin(), Span{1, 0});
  spans.resize((spans.size() + sub - 1) / sub * sub, Span{1, 0});
  size_t r0 = 0, r1 = spans.size() / sub;
  while (r0 < r1 && rowEmpty(r0)) ++r0;
  while (r1 > r0 && rowEmpty(r1 - 1)) --r1;
  if (r0 == r1) return {};
  spans.erase(spans.begin() + r1 * sub, spans.end());
  spans.erase(spans.begin(), spans.begin() + r0 * sub);

  int64_t minStart = INT64_MAX;
  for (const Span& s : spans) {
    if (s.start <= s.end) minStart = std::min(minStart, s.start);
  }
  origin = {static_cast<int>(sub == 2 ? HalfToColumn(minStart) : minStart),
            static_cast<int>(top + firstRow + static_cast<int64_t>(r0))};
  rows = static_cast<int>(r1 - r0);
  return spans;
}

void Buffer::XFormLin(Buffer& src, Matrix2D& m, Pair<int> offset, uint32_t key, int mode) {
  Matrix2D inverse;
  if (!Invert(m, inverse)) return;
  const Matrix2D forward = m;
  m = inverse;
  if (src.Empty() || Empty()) return;
  const bool supersample = mode > 0 || (mode < 0 && SupersampleFor(forward));

  // The corners are pulled 0.05 into the source so that sample points on the quadrilateral's
  // edge still fall on edge pixels.
  auto toDestination = [&](double x, double y) {
    return Pair<double>(x * forward.a11 + y * forward.a21 + offset.x,
                        x * forward.a12 + y * forward.a22 + offset.y);
  };
  const double l = src.left + 0.05, t = src.top + 0.05, r = src.right + 0.95, b = src.bottom + 0.95;
  const Pair<double> quad[4] = {toDestination(l, t), toDestination(r, t), toDestination(r, b),
                                toDestination(l, b)};
  Pair<int> origin;
  int rows = 0;
  const std::vector<Span> spans = Render(quad, origin, rows, supersample);

  // Source position, relative to the source's first pixel, of destination point (x, y).
  auto toSource = [&](double x, double y) {
    x -= offset.x;
    y -= offset.y;
    return Pair<double>(x * inverse.a11 + y * inverse.a21 - src.left,
                        x * inverse.a12 + y * inverse.a22 - src.top);
  };

  if (!supersample) {
    for (int i = 0; i < rows; ++i) {
      const Span& s = spans[i];
      if (s.start > s.end) continue;
      const double y = origin.y + i + 0.5;
      SourceWalk walk(src, toSource(s.start + 0.5, y), toSource(s.end + 0.5, y), s.end - s.start);
      uint32_t* d = Row(origin.y + i) + (s.start - left);
      for (int64_t x = s.start; x <= s.end; ++x, ++d) *d = sampling::Keyed(walk.Next(), key, *d);
    }
    return;
  }

  // Each destination pixel averages its four quarter points; those outside their sub-row's
  // span (or on a key pixel) contribute the destination pixel, smoothing the edges.
  for (int i = 0; i < rows; ++i) {
    const Span* half = &spans[2 * i];
    int64_t h0 = INT64_MAX, h1 = INT64_MIN;
    for (int j = 0; j < 2; ++j) {
      if (half[j].start > half[j].end) continue;
      h0 = std::min(h0, half[j].start);
      h1 = std::max(h1, half[j].end);
    }
    if (h0 > h1) continue;
    const int32_t y = origin.y + i;
    auto walkAlong = [&](int j) {
      const double sy = y + 0.25 + 0.5 * j;
      return SourceWalk(src, toSource(half[j].start / 2.0 + 0.25, sy),
                        toSource(half[j].end / 2.0 + 0.25, sy),
                        std::max<int64_t>(half[j].end - half[j].start, 0));
    };
    SourceWalk walks[2] = {walkAlong(0), walkAlong(1)};
    uint32_t* row = Row(y);
    for (int64_t x = HalfToColumn(h0); x <= HalfToColumn(h1); ++x) {
      uint32_t& d = row[x - left];
      uint32_t q[4];
      for (int j = 0; j < 4; ++j) {
        const int64_t h = 2 * x + (j & 1);
        const Span& s = half[j >> 1];
        q[j] = s.start <= h && h <= s.end ? sampling::Keyed(walks[j >> 1].Next(), key, d) : d;
      }
      d = sampling::Average4(q[0], q[1], q[2], q[3]);
    }
  }
}

}  // namespace rasterkit
