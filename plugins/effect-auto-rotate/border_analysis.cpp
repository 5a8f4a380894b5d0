// The border analysis: corner boxes, random walks from the seeds, five-point lines and
// the rectangle. Every read stays inside the processed rectangle.
#include "border_analysis.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"

namespace autorotate {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMaxPoints = 100;
constexpr int kMaxLines = 4;
// The corner boxes are centred 9 pixels in with radius 7, so 19 pixels are just enough for offsets
// 2 to 16 from either side. The random span right - left - 5 in VisitSeed is then at least 13.
constexpr int kMinSide = 19;  // the corner boxes need this much room
constexpr int kMaxAttempts = 250;
constexpr int kMaxRedraws = 199;

struct Colour {
  int32_t c[3];
};

struct Box {
  int32_t left, top, right, bottom;
};

struct Vec {
  double x, y;
};

struct Line {
  double a, b, c;  // a·x + b·y + c = 0, a² + b² = 1
  double angle;    // direction, -π/2..π/2
  double Distance(Vec p) const { return std::fabs(a * p.x + b * p.y + c); }
};

struct Point {
  int32_t x, y;
  // Set once a fitted line owns the point, so that FindLine gives it to no second line; VisitSeed
  // and OppositeSide still look at used points.
  bool used;
};

// What the search keeps: its rectangle, the border colour, points and lines.
struct Search {
  // Inclusive on all four sides and already cut to the image, so clamping to it is enough to keep
  // a read valid.
  Box box;
  Colour border;
  Vec seeds[4];
  // 3 or 4 once the border colour is known, and also the number of lines that must be found before
  // a rectangle is fitted.
  int seedCount;
  Point points[kMaxPoints];
  int pointCount;
  Line lines[kMaxLines];
  int lineCount;
};

// Coordinates outside the box read its nearest edge pixel. GetSrcPixel takes the row before the
// column.
Colour PixelAt(const Box& box, int64_t x, int64_t y) {
  const EffectRecord& r = zdl::Record();
  x = x < box.left ? box.left : x > box.right ? box.right : x;
  y = y < box.top ? box.top : y > box.bottom ? box.bottom : y;
  const uint32_t p = r.services.GetSrcPixel(static_cast<int32_t>(y), static_cast<int32_t>(x));
  return {{zdl::Red(p), zdl::Green(p), zdl::Blue(p)}};
}

// Rounded mean of the (2·radius + 1)² box about (x, y).
Colour BoxMean(const Box& box, int64_t x, int64_t y, int radius) {
  const int64_t side = 2 * radius + 1, count = side * side;
  int64_t sum[3] = {0, 0, 0};
  for (int64_t dy = -radius; dy <= radius; ++dy) {
    for (int64_t dx = -radius; dx <= radius; ++dx) {
      const Colour p = PixelAt(box, x + dx, y + dy);
      for (int n = 0; n < 3; ++n) sum[n] += p.c[n];
    }
  }
  Colour mean;
  // The amount added before the division is half of count - 1: 112 of 225 for radius 7, 24 of 49
  // for radius 3.
  for (int n = 0; n < 3; ++n)
    mean.c[n] = static_cast<int32_t>((sum[n] + 2 * radius * radius + 2 * radius) / count);
  return mean;
}

// The limit is exclusive and holds per channel: with 35, a difference of 34 in red passes and 35
// fails, however close green and blue are.
bool Within(const Colour& p, const Colour& q, int32_t limit) {
  for (int n = 0; n < 3; ++n) {
    if (std::abs(p.c[n] - q.c[n]) >= limit) return false;
  }
  return true;
}

bool Alike(const Colour& p, const Colour& q) { return Within(p, q, 35); }
bool BorderLike(const Search& s, const Colour& p) { return Within(p, s.border, 30); }

// The border colour and the seeds from the four corner boxes; false when no case holds.
bool FindBorderColour(Search& s) {
  const Box& b = s.box;
  const Colour corner[4] = {
      BoxMean(b, b.left + 9, b.top + 9, 7), BoxMean(b, b.right - 9, b.top + 9, 7),
      BoxMean(b, b.left + 9, b.bottom - 9, 7), BoxMean(b, b.right - 9, b.bottom - 9, 7)};
  const Vec seed[4] = {{b.left + 2.0, b.top + 2.0},
                       {b.right - 2.0, b.top + 2.0},
                       {b.left + 2.0, b.bottom - 2.0},
                       {b.right - 2.0, b.bottom - 2.0}};
  enum { TL, TR, BL, BR };
  // The first case that holds wins, so the four-corner case must stand before the three-corner
  // ones, two of which hold whenever it does. A three-corner case leaves out a corner that the
  // photograph may cover.
  const struct {
    bool holds;
    int corners[4];
    int count;
  } cases[] = {
      {Alike(corner[TL], corner[TR]) && Alike(corner[TL], corner[BL]) &&
           Alike(corner[TL], corner[BR]),
       {TL, TR, BL, BR},
       4},
      {Alike(corner[TL], corner[TR]) && Alike(corner[TL], corner[BL]), {TL, TR, BL}, 3},
      {Alike(corner[TL], corner[TR]) && Alike(corner[TL], corner[BR]), {TL, TR, BR}, 3},
      {Alike(corner[TL], corner[BL]) && Alike(corner[BL], corner[BR]), {TL, BL, BR}, 3},
      {Alike(corner[TR], corner[BL]) && Alike(corner[BL], corner[BR]), {TR, BL, BR}, 3},
  };
  for (const auto& c : cases) {
    if (!c.holds) continue;
    int32_t sum[3] = {0, 0, 0};
    for (int i = 0; i < c.count; ++i) {
      for (int n = 0; n < 3; ++n) sum[n] += corner[c.corners[i]].c[n];
      s.seeds[i] = seed[c.corners[i]];
    }
    for (int n = 0; n < 3; ++n) s.border.c[n] = (sum[n] + c.count / 2) / c.count;
    s.seedCount = c.count;
    return true;
  }
  return false;
}

double Distance(Vec p, Vec q) {
  return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y));
}
Vec At(const Point& p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Directions half a turn apart describe the same line. One step of π is enough for the callers:
// atan2 gives at most π either way, and the candidates in FitRectangle stay within 3π/4.
double Fold(double angle) {
  if (angle > kPi / 2) return angle - kPi;
  if (angle < -kPi / 2) return angle + kPi;
  return angle;
}

// The line through p1 and p2 (p1 the earlier point), or false when they coincide.
bool Through(Vec p1, Vec p2, Line& line) {
  const double d = Distance(p1, p2);
  if (d == 0.0) return false;
  // Dividing by d gives the normal length 1, which Distance relies on. For (0, 0) and (10, 0) this
  // yields a = 0, b = 1, c = 0, and atan2 gives π, which folds to 0.
  line = {(p1.y - p2.y) / d, (p2.x - p1.x) / d, ((p2.y - p1.y) * p2.x + (p1.x - p2.x) * p2.y) / d,
          Fold(std::atan2(p1.y - p2.y, p1.x - p2.x))};
  return true;
}

// The farthest-apart pair among the first n of the points (first pair wins ties).
void FarthestPair(const Vec* p, int n, int& first, int& second) {
  double best = -1.0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      if (Distance(p[i], p[j]) > best) {
        best = Distance(p[i], p[j]);
        first = i;
        second = j;
      }
    }
  }
}

// A line through five unused points at most 1.0 from it, tried in the order of the
// highest index first, then the lower ones from the smallest.
void FindLine(Search& s) {
  if (s.lineCount >= kMaxLines) return;
  int free[kMaxPoints];
  int n = 0;
  for (int i = 0; i < s.pointCount; ++i) {
    if (!s.points[i].used) free[n++] = i;
  }
  for (int e = 4; e < n; ++e) {
    for (int a = 0; a < e; ++a) {
      for (int b = a + 1; b < e; ++b) {
        for (int c = b + 1; c < e; ++c) {
          for (int d = c + 1; d < e; ++d) {
            const int set[5] = {free[a], free[b], free[c], free[d], free[e]};
            Vec p[5];
            for (int k = 0; k < 5; ++k) p[k] = At(s.points[set[k]]);
            int i = 0, j = 1;
            // The first three points give a cheap trial line, and their farthest pair makes its
            // direction least sensitive to the rounding of the points to whole pixels.
            FarthestPair(p, 3, i, j);
            Line probe;
            if (!Through(p[i], p[j], probe)) continue;
            bool straight = true;
            for (const Vec& q : p) straight = straight && probe.Distance(q) <= 1.0;
            if (!straight) continue;
            // The line that is kept runs through the farthest pair of all five points, for the
            // longest baseline. It counts only after lineCount is raised.
            FarthestPair(p, 5, i, j);
            if (!Through(p[i], p[j], s.lines[s.lineCount])) continue;
            ++s.lineCount;
            for (int k : set) s.points[k].used = true;
            if (zdl::Record().progress != 0)
              zdl::Send(ZDLM_PROGRESS, ZDL_WPARAM(154 * s.lineCount, 0), 0);
            return;
          }
        }
      }
    }
  }
}

enum class Visit { Continue, Fail };

// One walk from a seed towards a random non-border point; keeps the edge point it meets.
Visit VisitSeed(Search& s, Vec seed) {
  const Box& b = s.box;
  Vec p{};
  // Border-coloured draws are repeated, and the 199th in a row ends the whole search. The shift by
  // 15 scales a draw to the span: 16384 with a span of 100 gives offset 50, plus the margin of 2.
  for (int redraws = 0;; ++redraws) {
    const int32_t r1 = zdl::Random(), r2 = zdl::Random();
    p = {static_cast<double>(b.left + ((r1 * (b.right - b.left - 5)) >> 15) + 2),
         static_cast<double>(b.top + ((r2 * (b.bottom - b.top - 5)) >> 15) + 2)};
    if (!BorderLike(s, PixelAt(b, static_cast<int64_t>(p.x), static_cast<int64_t>(p.y)))) break;
    if (redraws + 1 >= kMaxRedraws) return Visit::Fail;
  }
  const double length = Distance(p, seed);
  if (length == 0.0) return Visit::Continue;  // the probe landed on the seed: no direction
  const Vec unit{(p.x - seed.x) / length, (p.y - seed.y) / length};
  // 7 pixels is the side of the radius 3 box averaged below, so on a walk along an axis
  // neighbouring boxes adjoin without a gap.
  const Vec step{7.0 * unit.x, 7.0 * unit.y};

  // The margin of 3 equals the box radius, so no averaged box reaches over the edge, where
  // clamping would count edge pixels repeatedly.
  auto inWalk = [&b](int64_t x, int64_t y) {
    return x >= b.left + 3 && x <= b.right - 3 && y >= b.top + 3 && y <= b.bottom - 3;
  };
  Vec q = seed;
  int64_t qx = 0, qy = 0;
  // The seed lies only 2 pixels in, outside the walk's margin, so a step must come before the
  // first test. A walk almost parallel to a side fails that test at once: with unit.x = 0.05, x
  // moves from 2 to 2.35 and rounds back to 2.
  do {
    q = {q.x + step.x, q.y + step.y};
    qx = zdl::Nearest(q.x);
    qy = zdl::Nearest(q.y);
  } while (inWalk(qx, qy) && BorderLike(s, BoxMean(b, qx, qy, 3)));
  if (!inWalk(qx, qy)) return Visit::Continue;

  // The edge lies somewhere in the last coarse step, so go back one step and advance pixel by
  // pixel to the first pixel that is not border-like.
  Vec f{qx - step.x, qy - step.y};
  for (;; f = {f.x + unit.x, f.y + unit.y}) {
    const int64_t fx = zdl::Nearest(f.x), fy = zdl::Nearest(f.y);
    if (!(fx > b.left && fx < b.right && fy > b.top && fy < b.bottom)) return Visit::Continue;
    if (!BorderLike(s, PixelAt(b, fx, fy))) break;
  }
  const Point candidate{zdl::Nearest(f.x), zdl::Nearest(f.y), false};
  if (!(candidate.x > b.left + 1 && candidate.x < b.right - 1 && candidate.y > b.top + 1 &&
        candidate.y < b.bottom - 1)) {
    return Visit::Continue;
  }
  // Points closer than 10 pixels are dropped, because a tight cluster would fix the direction of a
  // line poorly.
  for (int i = 0; i < s.pointCount; ++i) {
    if (Distance(At(s.points[i]), At(candidate)) < 10.0) return Visit::Continue;
  }
  // Points near a fitted line are dropped too, or the same side could be found twice. With a line
  // at y = 50, a point at y = 58 goes and one at y = 60 stays.
  for (int i = 0; i < s.lineCount; ++i) {
    if (!(s.lines[i].Distance(At(candidate)) > 9.0)) return Visit::Continue;
  }
  // A full list ends the search: the border points did not settle into lines.
  if (s.pointCount == kMaxPoints) return Visit::Fail;
  // Each visit adds at most one point, and FindLine at most one line, so lineCount cannot
  // overshoot seedCount in the caller's loop.
  s.points[s.pointCount++] = candidate;
  FindLine(s);
  return Visit::Continue;
}

// Solves the two line equations by Cramer's rule. Only an exactly zero determinant is refused;
// nearly parallel lines give a far-off point.
bool Intersect(const Line& p, const Line& q, Vec& at) {
  const double det = p.a * q.b - q.a * p.b;
  if (det == 0.0) return false;
  at = {(p.b * q.c - q.b * p.c) / det, (p.c * q.a - q.c * p.a) / det};
  return true;
}

// The line at direction `angle` through `through`.
Line AtAngle(double angle, Vec through) {
  // The normal is perpendicular to the direction (cos, sin). Its sign may differ from what Through
  // yields, which affects neither Distance nor Intersect.
  const double a = std::sin(angle), b = -std::cos(angle);
  return {a, b, -(a * through.x + b * through.y), angle};
}

// The parallel side that three lines leave out: through the kept point farthest from
// the lone line, so that the rectangle spans every border point found.
Line OppositeSide(const Search& s, const Line& lone) {
  // The foot of the perpendicular from the origin is only a starting value; best = -1 lets the
  // first point replace it.
  Vec farthest{-lone.c * lone.a, -lone.c * lone.b};
  double best = -1.0;
  for (int i = 0; i < s.pointCount; ++i) {
    if (lone.Distance(At(s.points[i])) > best) {
      best = lone.Distance(At(s.points[i]));
      farthest = At(s.points[i]);
    }
  }
  return AtAngle(lone.angle, farthest);
}

// Near the vertical, folded angles jump between π/2 and -π/2 and a plain mean is a quarter turn
// off. For 80° and -88° the mean is -4°, and adding 90° gives the right 86°.
double MeanAngle(const Line& p, const Line& q) {
  double mean = (p.angle + q.angle) / 2.0;
  if (std::fabs(p.angle - q.angle) >= 3.0 * kPi / 4.0) mean += mean <= 0.0 ? kPi / 2.0 : -kPi / 2.0;
  return mean;
}

Vec Midpoint(Vec p, Vec q) { return {(p.x + q.x) / 2.0, (p.y + q.y) / 2.0}; }
Vec Rounded(Vec p) {
  return {static_cast<double>(zdl::Nearest(p.x)), static_cast<double>(zdl::Nearest(p.y))};
}

// Turns the lines into a true rectangle. `out` is written only after the last check, so a failure
// leaves it as it was; the caller sets `found`.
bool FitRectangle(const Search& s, Found& out) {
  if (s.lineCount != s.seedCount) return false;
  Line groups[2][2];
  int sizes[2] = {0, 0};
  for (int i = 0; i < s.lineCount; ++i) {
    const double apart = std::fabs(s.lines[i].angle - s.lines[0].angle);
    // Group 0 holds the lines roughly parallel to the first, including those across the fold: 85°
    // and -88° differ by 173° and belong together. A third line in a group is refused, so four
    // lines split 2 and 2, and three lines leave one side to OppositeSide.
    const int g = apart <= kPi / 4.0 || apart >= 3.0 * kPi / 4.0 ? 0 : 1;
    if (sizes[g] == 2) return false;
    groups[g][sizes[g]++] = s.lines[i];
  }
  for (int g = 0; g < 2; ++g) {
    if (sizes[g] == 0) return false;
    if (sizes[g] == 1) groups[g][1] = OppositeSide(s, groups[g][0]);
  }
  // Corners [i][j]: group-A line i with group-B line j.
  Vec corner[2][2];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (!Intersect(groups[0][i], groups[1][j], corner[i][j])) return false;
    }
  }
  const double meanA = MeanAngle(groups[0][0], groups[0][1]),
               meanB = MeanAngle(groups[1][0], groups[1][1]);
  const double f = (meanA + meanB) / 2.0;
  // Forces a right angle by sharing the error between both directions. Means of 4° and -88° give f
  // = -42°, hence 3° and -87°.
  const double candidateA = Fold(meanA > meanB ? f + kPi / 4.0 : f - kPi / 4.0);
  const double candidateB = Fold(meanA > meanB ? f - kPi / 4.0 : f + kPi / 4.0);
  // Exactly one direction is normally within 45° of horizontal; it becomes the rotation, and the
  // side along it the width.
  const bool alongA = candidateA >= -kPi / 4.0 && candidateA <= kPi / 4.0;
  // Sides through the side midpoints at the two candidate directions.
  const Line sideA[2] = {AtAngle(candidateA, Midpoint(corner[0][0], corner[0][1])),
                         AtAngle(candidateA, Midpoint(corner[1][0], corner[1][1]))};
  const Line sideB[2] = {AtAngle(candidateB, Midpoint(corner[0][0], corner[1][0])),
                         AtAngle(candidateB, Midpoint(corner[0][1], corner[1][1]))};
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      if (!Intersect(sideA[i], sideB[j], corner[i][j])) return false;
      // The lengths and the centre below come from these whole-pixel corners.
      corner[i][j] = Rounded(corner[i][j]);
    }
  }
  const double lengthA = Distance(corner[0][0], corner[0][1]),
               lengthB = Distance(corner[0][0], corner[1][0]);
  out.rotation = alongA ? candidateA : candidateB;
  out.width = alongA ? lengthA : lengthB;
  out.height = alongA ? lengthB : lengthA;
  const Vec centre = Midpoint(corner[0][0], corner[1][1]);
  out.cx = centre.x;
  out.cy = centre.y;
  out.cropWidth = zdl::Nearest(0.01 * out.width);
  out.cropHeight = zdl::Nearest(0.01 * out.height);
  return true;
}

}  // namespace

Found AnalyseBorders() {
  const EffectRecord& r = zdl::Record();
  // The answer for each failure: the whole image, unrotated and uncropped, which Render can use
  // like a real finding.
  Found none{false,
             0.0,
             static_cast<double>(r.width),
             static_cast<double>(r.height),
             r.width * 0.5,
             r.height * 0.5,
             0,
             0};
  if (r.services.GetSrcPixel == nullptr) return none;
  // Static storage is shared between calls, so it must be cleared each time and two calls must not
  // overlap.
  static Search s;
  s = {};
  s.box = {r.left < 0 ? 0 : r.left, r.top < 0 ? 0 : r.top,
           r.right >= r.width ? r.width - 1 : r.right,
           r.bottom >= r.height ? r.height - 1 : r.bottom};
  if (s.box.right - s.box.left + 1 < kMinSide || s.box.bottom - s.box.top + 1 < kMinSide)
    return none;
  zdl::SeedRandom(0);
  if (!FindBorderColour(s)) return none;
  // The cap is tested only between rounds over the seeds, so up to 252 visits happen with 3 seeds
  // as with 4. If lines are still lacking then, FitRectangle refuses.
  for (int attempts = 0; s.lineCount < s.seedCount && attempts < kMaxAttempts;) {
    for (int i = 0; i < s.seedCount && s.lineCount < s.seedCount; ++i, ++attempts) {
      if (VisitSeed(s, s.seeds[i]) == Visit::Fail) return none;
    }
  }
  Found found = none;
  if (!FitRectangle(s, found)) return none;
  found.found = true;
  return found;
}

}  // namespace autorotate
