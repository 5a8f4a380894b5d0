// Scan-converted polygons, pens and nearest-neighbour bitmap stretching for metafiles.
#include "metafile_canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Output coordinates are kept in a range where pixel arithmetic cannot overflow.
constexpr double kCoordinateLimit = 1e9;

// NaN and both infinities become 0 rather than a limit; finite values are clamped. Later
// conversions to int64_t rely on this, as converting an out-of-range double is undefined.
double Tame(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Shoelace sum, with j trailing i and starting at the last vertex to close the outline. With y
// pointing down, a clockwise outline is positive: (0,0), (2,0), (2,2), (0,2) gives 8 / 2 = 4. An
// empty polygon gives 0, as the wrapped j is never used.
double SignedArea(const PolygonD& p) {
  double a = 0;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    a += p[j].x * p[i].y - p[i].x * p[j].y;
  return a / 2;
}

// Same orientation for every piece of a wide pen, so that the nonzero rule unites them.
void AddOriented(std::vector<PolygonD>& pieces, PolygonD piece) {
  if (SignedArea(piece) < 0) std::reverse(piece.begin(), piece.end());
  pieces.push_back(std::move(piece));
}

// Vertices of all the round joins of one wide-pen stroke together: a single record with
// many points and a wide pen must not ask for millions of edges.
constexpr size_t kMaxJoinVertices = size_t{1} << 18;

// Clamped before the conversion: radii may be far beyond any int, or not numbers at all.
int ArcSteps(double rx, double ry) {
  // Radii of 10 and 10 give 20 * 1.6 = 32 steps. NaN fails both comparisons below and ends at 8,
  // while infinity ends at 2048.
  const double wanted = std::ceil((std::abs(rx) + std::abs(ry)) * 1.6);
  return wanted >= 2048 ? 2048 : wanted > 8 ? static_cast<int>(wanted) : 8;
}

// The constructor adds these allowances into one budget, counted in pixels written: a fixed part,
// a part per canvas pixel and a part per record byte.
constexpr int64_t kFixedWork = int64_t{1} << 26;
constexpr int64_t kWorkPerPixel = 4;
constexpr int64_t kWorkPerRecordByte = 64;
constexpr int64_t kCanvasPixelsPerFileByte = 4096;

// Sorting n items, in units of a pixel written (a comparison step costs about four).
int64_t SortWork(size_t n) { return 4 * static_cast<int64_t>(n * std::bit_width(n)); }

// Points of the ellipse arc around (cx, cy) from angle a0 to a1 (radians, screen y down).
void AppendArc(PolygonD& out, double cx, double cy, double rx, double ry, double a0, double a1,
               int steps) {
  // Both ends are included, giving steps + 1 points. Subtracting the sine makes angle pi / 2 the
  // top of the ellipse on a screen whose y grows downwards.
  for (int i = 0; i <= steps; ++i) {
    const double a = a0 + (a1 - a0) * i / steps;
    out.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
}

PolygonD EllipseOutline(double l, double t, double r, double b, int steps) {
  const double rx = (r - l) / 2, ry = (b - t) / 2;
  PolygonD out;
  AppendArc(out, l + rx, t + ry, rx, ry, 0, 2 * std::numbers::pi, steps);
  // The point at 2 pi repeats the one at 0, and the outline is closed by its users anyway.
  out.pop_back();
  return out;
}

}  // namespace

// The clip rectangle is the overlap of the image and the canvas with inclusive edges, so x0_ > x1_
// or y0_ > y1_ means that nothing can be drawn. A 1000 x 1000 canvas with 10,000 record bytes gets
// 67,108,864 + 4,000,000 + 640,000 units. workLeft_ reads budget_, so budget_ must be declared
// before it in the class.
MetafileCanvas::MetafileCanvas(Buffer& image, int32_t width, int32_t height,
                               int64_t recordBytes)
    : image_(image),
      x0_(std::max(image.left, 0)),
      y0_(std::max(image.top, 0)),
      x1_(std::min(image.right, width - 1)),
      y1_(std::min(image.bottom, height - 1)),
      budget_(kFixedWork + kWorkPerPixel * int64_t{width} * height +
              kWorkPerRecordByte * std::max<int64_t>(recordBytes, 0)),
      workLeft_(budget_) {}

// Spending the budget down to exactly zero is allowed; the next unit throws. The budget is never
// refilled here, so it bounds all drawing on this canvas together, and pixels drawn before the
// exception stay.
void MetafileCanvas::Charge(int64_t units) {
  workLeft_ -= units;
  if (workLeft_ < 0) throw EInvalidImage();
}

void RequirePlausibleCanvas(int32_t width, int32_t height, int64_t fileBytes) {
  RequireFillableCanvas(width, height, fileBytes, kCanvasPixelsPerFileByte);
}

// Scanline fill sampled at pixel centres: edges sorted by top enter an active list row by row, and
// the sorted crossings of each row bound its filled runs. With winding set the nonzero rule
// decides, otherwise the even-odd rule.
void MetafileCanvas::FillPolygons(const std::vector<PolygonD>& polygons, bool winding,
                                  uint32_t colour) {
  // Always top < bottom, with xTop the x at the top end and slope the change of x per row. dir is
  // 1 for an edge that ran downwards in its polygon and -1 for one that ran upwards.
  struct Edge {
    double top, bottom, xTop, slope;
    int dir;
  };
  std::vector<Edge> edges;
  for (const PolygonD& poly : polygons) {
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
      PointD a{Tame(poly[j].x), Tame(poly[j].y)}, b{Tame(poly[i].x), Tame(poly[i].y)};
      // A horizontal edge bounds no row and would divide by zero in the slope.
      if (a.y == b.y) continue;
      int dir = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        dir = -1;
      }
      edges.push_back({a.y, b.y, a.x, (b.x - a.x) / (b.y - a.y), dir});
    }
  }
  // Charged before the early return, so polygons entirely off the canvas still pay for their
  // edges.
  Charge(SortWork(edges.size()));
  if (edges.empty() || x0_ > x1_ || y0_ > y1_) return;
  // Order by top lets next move only forwards through the edges.
  std::sort(edges.begin(), edges.end(), [](const Edge& e, const Edge& f) { return e.top < f.top; });
  double lowest = edges.front().bottom;
  for (const Edge& e : edges) lowest = std::max(lowest, e.bottom);
  const int64_t firstRow =
      std::max<int64_t>(y0_, static_cast<int64_t>(std::floor(edges.front().top)));
  const int64_t lastRow = std::min<int64_t>(y1_, static_cast<int64_t>(std::ceil(lowest)));

  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  size_t next = 0;
  for (int64_t y = firstRow; y <= lastRow; ++y) {
    // An edge counts where top <= yc < bottom, so a vertex shared by two edges of the same
    // direction is crossed once. A shape from y = 1 to y = 3 fills rows 1 and 2, as row 3 has its
    // centre at 3.5.
    const double yc = static_cast<double>(y) + 0.5;
    while (next < edges.size() && edges[next].top <= yc) active.push_back(&edges[next++]);
    // Also drops edges that joined in this same row but end above its centre, such as those wholly
    // above the clip rectangle.
    std::erase_if(active, [yc](const Edge* e) { return e->bottom <= yc; });
    // Eight active edges cost 4 * 8 * 4 + 1 = 129 units; the 1 makes even an empty row count.
    Charge(SortWork(active.size()) + 1);  // crossing every active edge, sorting the crossings
    crossings.clear();
    for (const Edge* e : active)
      if (e->top <= yc) crossings.emplace_back(e->xTop + (yc - e->top) * e->slope, e->dir);
    std::sort(crossings.begin(), crossings.end());
    int inside = 0;
    for (size_t k = 0; k + 1 < crossings.size(); ++k) {
      // Under the nonzero rule this is the sum of directions, otherwise a plain count whose odd
      // values are inside. The last crossing opens no run, hence the k + 1 bound.
      inside += winding ? crossings[k].second : 1;
      const bool filled = winding ? inside != 0 : (inside & 1) != 0;
      if (!filled) continue;
      // Covers the columns whose centres lie from the left crossing up to, but not including, the
      // right one. Crossings at 2.0 and 5.0 fill columns 2 to 4, so shapes sharing an edge neither
      // overlap nor leave a gap.
      const int64_t from =
          std::max<int64_t>(x0_, static_cast<int64_t>(std::ceil(crossings[k].first - 0.5)));
      const int64_t to =
          std::min<int64_t>(x1_, static_cast<int64_t>(std::ceil(crossings[k + 1].first - 0.5)) - 1);
      if (to < from) continue;
      Charge(to - from + 1);
      // Shifted by image_.left so that the row can be indexed by canvas column.
      uint32_t* row = image_.Row(static_cast<int32_t>(y)) - image_.left;
      std::fill(row + from, row + to + 1, colour);
    }
  }
}

// Pens up to 1.5 wide become one-pixel lines; wider ones become a disc at every point plus a
// rectangle along every segment, filled together as one shape.
void MetafileCanvas::Stroke(const PolygonD& points, bool closed, double width, uint32_t colour) {
  if (points.empty()) return;
  if (width <= 1.5) {
    // The small nudge keeps a value such as 2.9999999, meant as 3, from falling into pixel 2.
    auto pixel = [](double v) { return static_cast<int64_t>(std::floor(Tame(v) + 1e-6)); };
    const size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
      const PointD& a = points[i];
      const PointD& b = points[(i + 1) % points.size()];
      // Each segment leaves out its end pixel, which the next segment draws as its start. An open
      // line therefore ends one pixel short of its last point.
      ThinLine(pixel(a.x), pixel(a.y), pixel(b.x), pixel(b.y), false, colour);
    }
    // A lone point has no segment of any length, so its pixel has to be requested explicitly.
    if (points.size() == 1)
      ThinLine(pixel(points[0].x), pixel(points[0].y), pixel(points[0].x), pixel(points[0].y), true,
               colour);
    return;
  }
  const double h = width / 2;
  std::vector<PolygonD> pieces;
  const size_t segments = closed ? points.size() : points.size() - 1;
  // The vertex allowance is shared by all points, with at least 8 steps each. At width 400 a disc
  // wants 640 steps, but with 1000 points it gets 262144 / 1000 = 262.
  const int joinSteps = std::min(
      ArcSteps(h, h), static_cast<int>(std::max<size_t>(8, kMaxJoinVertices / points.size())));
  for (size_t i = 0; i < points.size(); ++i)
    AddOriented(pieces, EllipseOutline(points[i].x - h, points[i].y - h, points[i].x + h,
                                       points[i].y + h, joinSteps));
  for (size_t i = 0; i < segments; ++i) {
    const PointD& a = points[i];
    const PointD& b = points[(i + 1) % points.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    // A zero length would divide by zero below, and the discs already cover such a segment.
    if (len == 0 || !std::isfinite(len)) continue;
    // The segment's unit normal scaled to half the pen width: from (0,0) to (10,0) with h = 2 the
    // offset is (0,2), giving a rectangle from y = -2 to y = 2.
    const double nx = -(b.y - a.y) / len * h, ny = (b.x - a.x) / len * h;
    AddOriented(
        pieces,
        {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
  }
  FillPolygons(pieces, true, colour);
}

// Takes one step per pixel along the longer axis and rounds the other coordinate. lastPoint tells
// whether the end pixel is drawn too.
void MetafileCanvas::ThinLine(int64_t ax, int64_t ay, int64_t bx, int64_t by, bool lastPoint,
                              uint32_t colour) {
  const int64_t dx = bx - ax, dy = by - ay;
  const int64_t n = std::max(std::abs(dx), std::abs(dy));
  if (n == 0) {
    if (lastPoint) Plot(ax, ay, colour);
    return;
  }
  // Only the steps that can fall on the clip rectangle are walked.
  double lo = 0, hi = static_cast<double>(n);
  // Narrows lo..hi to the steps where one coordinate is within a pixel of the clip range; hi = -1
  // marks a line that never gets there. With start -100, delta and n 200 and a range of 0 to 49,
  // steps 99 to 150 remain.
  auto limit = [&](int64_t start, int64_t delta, int64_t min, int64_t max) {
    if (delta == 0) {
      if (start < min - 1 || start > max + 1) hi = -1;
      return;
    }
    double t0 = static_cast<double>(min - 1 - start) * n / delta,
           t1 = static_cast<double>(max + 1 - start) * n / delta;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  };
  limit(ax, dx, x0_, x1_);
  limit(ay, dy, y0_, y1_);
  if (lo > hi) return;
  // Widened by a step at each end against rounding in the doubles. The walk can thus leave the
  // clip rectangle slightly, and Plot must discard those pixels.
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(std::floor(lo)) - 1);
  const int64_t last =
      std::min<int64_t>(lastPoint ? n : n - 1, static_cast<int64_t>(std::ceil(hi)) + 1);
  if (last >= first) Charge(last - first + 1);
  // Each position is computed from the start point, so skipping steps does not change the
  // remaining pixels. Division rounds to nearest with ties upwards: 0.5 becomes 1 and -0.5 becomes
  // 0. Stroke's coordinates keep delta and i within 2e9, so 2 * delta * i stays at or below 8e18
  // and fits int64_t.
  auto along = [n](int64_t start, int64_t delta, int64_t i) {
    const int64_t num = 2 * delta * i;
    const int64_t q = num >= 0 ? (num + n) / (2 * n) : -((-num + n - 1) / (2 * n));
    return start + q;
  };
  for (int64_t i = first; i <= last; ++i) Plot(along(ax, dx, i), along(ay, dy, i), colour);
}

// Uses the same centre rule as FillPolygons, with corners in any order: x from 5 to 2 covers
// columns 2 to 4. A rectangle without width or height yields an empty span, which also spares
// DrawBitmap a division by zero.
MetafileCanvas::Span MetafileCanvas::Covered(PointD a, PointD b) const {
  a = {Tame(a.x), Tame(a.y)};
  b = {Tame(b.x), Tame(b.y)};
  if (a.x == b.x || a.y == b.y) return {0, -1, 0, -1};
  return {std::max<int64_t>(x0_, static_cast<int64_t>(std::ceil(std::min(a.x, b.x) - 0.5))),
          std::min<int64_t>(x1_, static_cast<int64_t>(std::ceil(std::max(a.x, b.x) - 0.5)) - 1),
          std::max<int64_t>(y0_, static_cast<int64_t>(std::ceil(std::min(a.y, b.y) - 0.5))),
          std::min<int64_t>(y1_, static_cast<int64_t>(std::ceil(std::max(a.y, b.y) - 0.5)) - 1)};
}

bool MetafileCanvas::Reaches(PointD a, PointD b) const { return !Covered(a, b).Empty(); }

void MetafileCanvas::DrawBitmap(const Buffer& src, int64_t sx, int64_t sy, int64_t sw, int64_t sh,
                                PointD a, PointD b) {
  if (sw == 0 || sh == 0 || src.Empty()) return;
  // A reversed source rectangle mirrors like a reversed output rectangle.
  if (sw < 0) {
    // A start of 10 with width -4 becomes 6 with width 4; swapping the output corners keeps the
    // mirroring.
    sx += sw;
    sw = -sw;
    std::swap(a.x, b.x);
  }
  if (sh < 0) {
    sy += sh;
    sh = -sh;
    std::swap(a.y, b.y);
  }
  a = {Tame(a.x), Tame(a.y)};
  b = {Tame(b.x), Tame(b.y)};
  const Span span = Covered(a, b);
  if (span.Empty()) return;
  const auto [fromX, toX, fromY, toY] = span;
  // Columns times rows plus one: the extra row pays for the column table, and the charge precedes
  // its allocation.
  Charge((toX - fromX + 1) * (1 + toY - fromY + 1));
  // The source column of every output column, -1 where it lies outside src.
  std::vector<int32_t> columns(static_cast<size_t>(toX - fromX + 1));
  for (int64_t x = fromX; x <= toX; ++x) {
    // Maps the pixel centre back to the source. Four columns stretched over 0 to 8 put x = 5 at
    // 5.5 * 4 / 8 = 2.75, column 2. Mirrored, from 8 to 0, it is -2.5 * 4 / -8 = 1.25, column 1.
    // The clamp keeps rounding from stepping past either end.
    const double u = (static_cast<double>(x) + 0.5 - a.x) * static_cast<double>(sw) / (b.x - a.x);
    const int64_t c =
        sx + static_cast<int64_t>(std::clamp(std::floor(u), 0.0, static_cast<double>(sw - 1)));
    columns[static_cast<size_t>(x - fromX)] =
        c >= src.left && c <= src.right ? static_cast<int32_t>(c) : -1;
  }
  for (int64_t y = fromY; y <= toY; ++y) {
    const double v = (static_cast<double>(y) + 0.5 - a.y) * static_cast<double>(sh) / (b.y - a.y);
    const int64_t r =
        sy + static_cast<int64_t>(std::clamp(std::floor(v), 0.0, static_cast<double>(sh - 1)));
    // Output rows and columns without a source pixel keep what was drawn there before.
    if (r < src.top || r > src.bottom) continue;
    const uint32_t* in = src.Row(static_cast<int32_t>(r));
    uint32_t* out = image_.Row(static_cast<int32_t>(y));
    for (int64_t x = fromX; x <= toX; ++x) {
      const int32_t c = columns[static_cast<size_t>(x - fromX)];
      if (c >= 0) out[x - image_.left] = in[c - src.left];
    }
  }
}

PolygonD EllipsePolygon(double l, double t, double r, double b) {
  return EllipseOutline(l, t, r, b, ArcSteps((r - l) / 2, (b - t) / 2));
}

// cw and ch are the full width and height of the corner ellipse, limited to the sides: cw = 30 on
// a rectangle 10 wide gives rx = 5. A zero size collapses the arcs onto the corners, leaving a
// plain rectangle.
PolygonD RoundRectPolygon(double l, double t, double r, double b, double cw, double ch) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  const double rx = std::min(std::abs(cw), r - l) / 2, ry = std::min(std::abs(ch), b - t) / 2;
  const double pi = std::numbers::pi;
  const int steps = std::max(2, ArcSteps(rx, ry) / 4);
  PolygonD out;
  // The arcs run from top right through top left and bottom left to bottom right, so the straight
  // sides arise from joining one arc's end to the next one's start.
  AppendArc(out, r - rx, t + ry, rx, ry, 0, pi / 2, steps);
  AppendArc(out, l + rx, t + ry, rx, ry, pi / 2, pi, steps);
  AppendArc(out, l + rx, b - ry, rx, ry, pi, 3 * pi / 2, steps);
  AppendArc(out, r - rx, b - ry, rx, ry, 3 * pi / 2, 2 * pi, steps);
  return out;
}

}  // namespace rasterkit
