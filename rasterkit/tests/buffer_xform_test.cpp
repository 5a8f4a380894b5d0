// Tests of Buffer::Render and Buffer::XFormLin against a double-precision model that maps
// every destination sample point back into the source, plus a random-matrix stress loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "rasterkit/buffer.h"
#include "support/pixel_grid.h"

namespace rasterkit {

namespace {

using testsupport::FillRandom;
using testsupport::MeanOfFour;
using testsupport::Pixels;
using testsupport::PlacedBuffer;

// Passed as the key to switch keying off. The model tests for this value before it compares, so a
// source pixel that happens to hold 0xFFFFFFFF is still drawn.
constexpr uint32_t kNoKey = 0xFFFFFFFF;
using Span = Buffer::Span;

// The sizes are compared first, so b[i] is in range for each i the loop reaches.
bool SameSpans(const std::vector<Span>& a, const std::vector<Span>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].start != b[i].start || a[i].end != b[i].end) return false;
  return true;
}

// Render returns one span per sampled row, both ends inclusive, and reports the first pixel and
// the row count through its arguments. With supersampling a span counts half columns and each
// pixel row has two spans, while origin and rows stay in whole pixels. Half column k is sampled at
// (k + 0.5) / 2, so an extent of 2..6 takes k = 4 (at 2.25) to k = 11 (at 5.75).
TEST(BufferRender, SpansOfRectangles) {
  struct Case {
    Pair<double> quad[4];
    int supersample;
    Pair<int> origin;
    int rows;
    Span span;  // every row's
  } cases[] = {
      // Pixel centres x + 0.5 and y + 0.5 within 2..6 and 3..7.
      {{{2, 3}, {6, 3}, {6, 7}, {2, 7}}, 0, {2, 3}, 4, {2, 5}},
      // Quarter points: half columns 4..11, two sub-rows for each of rows 3..6.
      {{{2, 3}, {6, 3}, {6, 7}, {2, 7}}, 1, {2, 3}, 4, {4, 11}},
      // Clipped to the buffer's top-left corner, listed clockwise the other way round.
      {{{-5, -5}, {-5, 3}, {3, 3}, {3, -5}}, 0, {0, 0}, 3, {0, 2}},
      {{{-5, -5}, {-5, 3}, {3, 3}, {3, -5}}, 1, {0, 0}, 3, {0, 5}},
      // Reaching past the bottom-right corner.
      {{{8.2, 8.9}, {20, 8.9}, {20, 20}, {8.2, 20}}, 0, {8, 9}, 1, {8, 9}},
  };
  for (const Case& c : cases) {
    PlacedBuffer b(10, 10);
    // No case expects these start values, so an output that Render leaves unset fails the
    // comparison.
    Pair<int> origin(-1, -1);
    int rows = -1;
    const std::vector<Span> spans = b.view.Render(c.quad, origin, rows, c.supersample);
    EXPECT_EQ(origin, c.origin);
    EXPECT_EQ(rows, c.rows);
    EXPECT_TRUE(SameSpans(spans, std::vector<Span>(c.rows * (c.supersample ? 2 : 1), c.span)))
        << c.quad[0].x << "," << c.quad[0].y << " supersample " << c.supersample;
  }
}

TEST(BufferRender, NothingCoveredGivesNoSpans) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Pair<double> quads[][4] = {
      {{20, 20}, {30, 20}, {30, 30}, {20, 30}},  // beside the buffer
      {{2, 3.6}, {6, 3.6}, {6, 4.4}, {2, 4.4}},  // between two rows' centres
      {{2.6, 2}, {3.4, 2}, {3.4, 8}, {2.6, 8}},  // between two columns' centres
      {{nan, 0}, {5, 0}, {5, 5}, {0, 5}},        // not a number
  };
  PlacedBuffer b(10, 10);
  for (const auto& quad : quads) {
    Pair<int> origin;
    // Render has to write the zero itself; a return that left rows alone would show as -1. The
    // origin is not compared here.
    int rows = -1;
    EXPECT_TRUE(b.view.Render(quad, origin, rows, 0).empty());
    EXPECT_EQ(rows, 0);
  }
}

// Exact inverse of the map, for the model.
struct Mapping {
  Matrix2D inverse;
  Pair<int> offset;
  // The forward map is p * M + offset with p as a row vector, so the way back takes the offset off
  // first and multiplies by the inverse second.
  Pair<double> ToSource(double x, double y) const {
    x -= offset.x;
    y -= offset.y;
    return {x * inverse.a11 + y * inverse.a21, x * inverse.a12 + y * inverse.a22};
  }
};

// Where the model's answer for a destination pixel is a rounding decision away from its
// neighbour's, the fixed-point walk may fall either way; such pixels are not compared.
struct Model {
  // Both vectors hold one entry per destination pixel, row by row from the top left, so the same
  // index serves for either.
  std::vector<uint32_t> pixels;
  std::vector<bool> decided;
};

// dst supplies the background as well as the pixel numbering, so it must be passed before anything
// is drawn on it. m is the forward matrix, not the inverse that XFormLin leaves in its argument,
// and its determinant must not be zero because the next lines divide by it.
Model ModelXForm(const Buffer& dst, const Buffer& src, const Matrix2D& m, Pair<int> offset,
                 uint32_t key, bool supersample) {
  const double det = m.a11 * m.a22 - m.a12 * m.a21;
  const Mapping map{{m.a22 / det, -m.a12 / det, -m.a21 / det, m.a11 / det}, offset};
  const double eps = 1e-6;
  // right and bottom are inclusive, so a source numbered 0..9 covers 0 to 10 and is accepted from
  // 0.05 to 9.95: a margin of a twentieth of a pixel on each side.
  const double lo[2] = {src.left + 0.05, src.top + 0.05},
               hi[2] = {src.right + 0.95, src.bottom + 0.95};
  Model out{Pixels(dst), std::vector<bool>(dst.Width() * size_t(dst.Height()), true)};
  size_t i = 0;
  for (int y = dst.top; y <= dst.bottom; ++y) {
    for (int x = dst.left; x <= dst.right; ++x, ++i) {
      // Kept before the result overwrites the entry, since up to four samples of this pixel may
      // fall back on it.
      const uint32_t behind = out.pixels[i];
      auto sample = [&](double fx, double fy) {
        const Pair<double> p = map.ToSource(x + fx, y + fy);
        const double c[2] = {p.x, p.y};
        bool inside = true;
        for (int a = 0; a < 2; ++a) {
          // Near a whole number floor could pick either of two source pixels, and near a limit the
          // sample could count as in or out. One such sample is enough to leave the whole pixel
          // undecided, even when the other three are clear.
          if (std::fabs(c[a] - std::round(c[a])) < eps || std::fabs(c[a] - lo[a]) < eps ||
              std::fabs(c[a] - hi[a]) < eps)
            out.decided[i] = false;
          inside = inside && lo[a] <= c[a] && c[a] <= hi[a];
        }
        if (!inside) return behind;
        // floor, not a plain cast, because source coordinates can be negative: -0.3 belongs to
        // pixel -1, but a cast would give 0.
        const uint32_t v = src.At(int(std::floor(p.x)), int(std::floor(p.y)));
        return key != kNoKey && v == key ? behind : v;
      };
      if (!supersample) {
        out.pixels[i] = sample(0.5, 0.5);
      } else {
        // Samples that miss the source or hit the key bring in the background, so a pixel on the
        // image's edge comes out as a blend of both.
        const uint32_t q[4] = {sample(0.25, 0.25), sample(0.75, 0.25), sample(0.25, 0.75),
                               sample(0.75, 0.75)};
        out.pixels[i] = MeanOfFour(q);
      }
    }
  }
  return out;
}

// Compares with the model; returns how many pixels were decided.
size_t ExpectMatchesModel(const Buffer& dst, const Model& model, const std::string& what) {
  const std::vector<uint32_t> got = Pixels(dst);
  size_t decided = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    if (!model.decided[i]) continue;
    ++decided;
    EXPECT_EQ(got[i], model.pixels[i]) << what << ": pixel " << dst.left + int(i % dst.Width())
                                       << "," << dst.top + int(i / dst.Width());
    // One mismatch per comparison is reported; a wrong map would otherwise print a message for
    // almost every pixel.
    if (got[i] != model.pixels[i]) break;
  }
  return decided;
}

TEST(BufferXFormLin, UnitMatrixWithOffsetShifts) {
  std::mt19937 rng(21);
  PlacedBuffer src(10, 8), dst(20, 20);
  FillRandom(src.view, rng);
  dst.view.Box(dst.view.Bounds(), 0x00777777);
  // Left at its default, which has to act as the unit matrix for the checks below to hold. The
  // unit matrix is its own inverse, so the call leaves the same four values.
  Matrix2D m;
  dst.view.XFormLin(src.view, m, {3, 4}, kNoKey, -1);
  EXPECT_EQ(m.a11, 1.0);
  EXPECT_EQ(m.a12, 0.0);
  EXPECT_EQ(m.a21, 0.0);
  EXPECT_EQ(m.a22, 1.0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool copied = x >= 3 && x < 13 && y >= 4 && y < 12;
      ASSERT_EQ(dst.view.At(x, y), copied ? src.view.At(x - 3, y - 4) : 0x00777777u)
          << x << "," << y;
    }
}

// XFormLin writes to its matrix argument, which is why the other tests hand it a copy. Here the
// determinant is 2 * 3 - 1 * 1 = 5, so the inverse is {3, -1, -1, 2} / 5.
TEST(BufferXFormLin, MatrixIsReplacedByItsInverse) {
  PlacedBuffer src(4, 4), dst(4, 4);
  Matrix2D m{2, 1, 1, 3};
  dst.view.XFormLin(src.view, m, {0, 0}, kNoKey, 0);
  EXPECT_DOUBLE_EQ(m.a11, 0.6);
  EXPECT_DOUBLE_EQ(m.a12, -0.2);
  EXPECT_DOUBLE_EQ(m.a21, -0.2);
  EXPECT_DOUBLE_EQ(m.a22, 0.4);
}

TEST(BufferXFormLin, SingularMatricesDrawNothingAndStayAsTheyAre) {
  const double nan = std::numeric_limits<double>::quiet_NaN(),
               inf = std::numeric_limits<double>::infinity();
  // Besides a true zero determinant, the list has entries that are not finite, a scale so small
  // that the determinant is 1e-18, and products of 1e600 that overflow to infinity.
  const Matrix2D matrices[] = {
      {0, 0, 0, 0},   {1, 2, 2, 4},       {nan, 0, 0, 1},
      {inf, 0, 0, 1}, {1e-9, 0, 0, 1e-9}, {1e300, 1e300, 1e300, -1e300},
  };
  std::mt19937 rng(22);
  PlacedBuffer src(6, 6), dst(10, 10);
  FillRandom(src.view, rng);
  FillRandom(dst.view, rng);
  const std::vector<uint32_t> before = Pixels(dst.view);
  for (const Matrix2D& given : matrices) {
    Matrix2D m = given;
    dst.view.XFormLin(src.view, m, {2, 2}, kNoKey, -1);
    // Compared as bytes because a NaN is not equal to itself, so an unchanged matrix would fail a
    // comparison by value.
    EXPECT_EQ(std::memcmp(&m, &given, sizeof m), 0) << given.a11;
    EXPECT_EQ(Pixels(dst.view), before) << given.a11;
  }
}

// 45 degrees keeps the scale at 1 and point-samples; doubling the size supersamples (shown
// turned, as an axis-aligned doubling gives the same pixels either way).
TEST(BufferXFormLin, AutomaticModeFollowsTheScale) {
  const double c = std::sqrt(0.5);
  struct Case {
    Matrix2D m;
    // The mode, 0 or 1, that -1 must resolve to. The cases bracket both switching points:
    // stretching one axis by 1.49 still point-samples and 1.5 does not, shrinking it to 0.671
    // still point-samples and 0.67 does not.
    int sameAsMode;
  } cases[] = {{{c, c, -c, c}, 0},    {{2 * c, 2 * c, -2 * c, 2 * c}, 1},
               {{1.2, 0, 0, 0.8}, 0}, {{1, 0, 0, 0.6}, 1},
               {{1.5, 0, 0, 1}, 1},   {{1.49, 0, 0, 1}, 0},
               {{1, 0, 0, 0.67}, 1},  {{1, 0, 0, 0.671}, 0}};
  std::mt19937 rng(23);
  PlacedBuffer src(16, 16);
  FillRandom(src.view, rng);
  for (const Case& k : cases) {
    PlacedBuffer automatic(40, 40), chosen(40, 40), other(40, 40);
    for (Buffer* b : {&automatic.view, &chosen.view, &other.view}) b->Box(b->Bounds(), 0x00101010);
    // One copy per call, since each call replaces its matrix by the inverse and a second draw with
    // it would use the wrong map.
    Matrix2D m1 = k.m, m2 = k.m, m3 = k.m;
    automatic.view.XFormLin(src.view, m1, {12, 4}, kNoKey, -1);
    chosen.view.XFormLin(src.view, m2, {12, 4}, kNoKey, k.sameAsMode);
    other.view.XFormLin(src.view, m3, {12, 4}, kNoKey, 1 - k.sameAsMode);
    // If both modes drew the same picture, the next check would pass whichever one the automatic
    // mode chose.
    ASSERT_NE(Pixels(chosen.view), Pixels(other.view));
    EXPECT_EQ(Pixels(automatic.view), Pixels(chosen.view)) << k.m.a11 << " " << k.m.a22;
    // chosen has been drawn on by now, so the model gets a new buffer with the same background.
    PlacedBuffer fresh(40, 40);
    fresh.view.Box(fresh.view.Bounds(), 0x00101010);
    ExpectMatchesModel(chosen.view,
                       ModelXForm(fresh.view, src.view, k.m, {12, 4}, kNoKey, k.sameAsMode == 1),
                       "mode " + std::to_string(k.sameAsMode));
  }
}

// Random rotations, scales, shears and mirrors, offsets placing the image partly outside the
// destination, keys and both sampling modes, with buffers numbered from arbitrary origins.
TEST(BufferXFormLin, MatchesModelOverRandomMatrices) {
  std::mt19937 rng(24);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  size_t compared = 0, total = 0;
  for (int iteration = 0; iteration < 300; ++iteration) {
    PlacedBuffer src(pick(1, 30), pick(1, 30), pick(-40, 40), pick(-40, 40));
    PlacedBuffer dst(pick(1, 60), pick(1, 60), pick(-40, 40), pick(-40, 40));
    FillRandom(src.view, rng, 0x00000303);
    FillRandom(dst.view, rng);
    const double angle = unit(rng) * 6.283185307179586, sx = 0.3 + 2.7 * unit(rng),
                 sy = 0.3 + 2.7 * unit(rng);
    // Shear and rotation leave the determinant at flip * sx * sy, whose size is at least 0.3 * 0.3
    // = 0.09, so no matrix in this loop is singular and the model can divide by it.
    const double shear = unit(rng) - 0.5, flip = pick(0, 1) ? -1 : 1;
    const double c = std::cos(angle), s = std::sin(angle);
    // Scale and shear in source space, then rotate (row vectors: x' = x * M).
    const Matrix2D given{sx * c * flip, sx * s * flip, sy * (shear * c - s), sy * (shear * s + c)};
    const double cx = src.view.left + src.view.Width() / 2.0,
                 cy = src.view.top + src.view.Height() / 2.0;
    // Target point minus the mapped source centre: the centre lands within a pixel of a random
    // place in the destination, so the image overlaps it in part but is often cut off.
    const Pair<int> offset(
        int(dst.view.left + pick(0, dst.view.Width()) - (cx * given.a11 + cy * given.a21)),
        int(dst.view.top + pick(0, dst.view.Height()) - (cx * given.a12 + cy * given.a22)));
    // Taking the key from the source itself makes sure that at least one source pixel matches it.
    const uint32_t key = pick(0, 1) ? kNoKey : src.view.At(src.view.left, src.view.top);
    const bool supersample = pick(0, 1);
    // Must come before the draw, because the model reads the destination as its background.
    const Model model = ModelXForm(dst.view, src.view, given, offset, key, supersample);
    Matrix2D m = given;
    dst.view.XFormLin(src.view, m, offset, key, supersample);
    compared += ExpectMatchesModel(dst.view, model, "iteration " + std::to_string(iteration));
    total += model.pixels.size();
    if (HasFailure()) break;
  }
  // Undecided pixels are skipped without a message, so this keeps the model from passing by
  // leaving too much out.
  EXPECT_GT(compared, total * 99 / 100);
}

// Spans thousands of pixels long keep their sample points where the model puts them, right
// up to the last pixel of the source.
TEST(BufferXFormLin, LongSpansDoNotDrift) {
  std::mt19937 rng(26);
  PlacedBuffer src(4000, 3);
  FillRandom(src.view, rng);
  for (int supersample = 0; supersample < 2; ++supersample) {
    PlacedBuffer dst(4100, 12);
    FillRandom(dst.view, rng);
    // The far corner maps to x = 4000 * 1.0001 - 3 * 0.0003 + 20, about 4020.4, and y = 4000 *
    // 0.0007 + 3 * 1.3 + 2 = 8.7. Both lie inside 4100 by 12, so the ends of the long rows are
    // really compared. An error made at each step would have grown some 4000 times by then.
    const Matrix2D given{1.0001, 0.0007, -0.0003, 1.3};
    const Model model = ModelXForm(dst.view, src.view, given, {20, 2}, kNoKey, supersample);
    Matrix2D m = given;
    dst.view.XFormLin(src.view, m, {20, 2}, kNoKey, supersample);
    ExpectMatchesModel(dst.view, model, "supersample " + std::to_string(supersample));
  }
}

// Extreme and degenerate maps must never read or write outside either buffer.
TEST(BufferXFormLin, RandomExtremeMatricesStayInBounds) {
  std::mt19937 rng(25);
  std::uniform_real_distribution<double> exponent(-8.0, 8.0);
  const double specials[] = {0.0,
                             -0.0,
                             1e-300,
                             1e300,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()};
  auto entry = [&]() {
    // About one entry in sixteen is a special value; the rest have either sign and a size from
    // 1e-8 to 1e8.
    if (rng() % 16 == 0) return specials[rng() % 6];
    return (rng() % 2 ? 1.0 : -1.0) * std::pow(10.0, exponent(rng));
  };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 3000; ++iteration) {
    PlacedBuffer src(pick(1, 12), pick(1, 12), pick(-1000000, 1000000), pick(-1000000, 1000000));
    PlacedBuffer dst(pick(1, 24), pick(1, 24), pick(-20, 20), pick(-20, 20));
    FillRandom(src.view, rng);
    Matrix2D m{entry(), entry(), entry(), entry()};
    // Mostly aimed so that the source's centre lands in the destination.
    auto aim = [&](double centre) {
      // Converting a NaN or a double beyond int's range is undefined, so those fall back to a
      // small random offset. The limit of 2e9 also leaves room below 2147483647 for the extra 20.
      return std::isfinite(centre) && std::fabs(centre) < 2e9 ? int(-centre) + pick(-20, 20)
                                                              : pick(-40, 40);
    };
    const double cx = src.view.left + 6, cy = src.view.top + 6;
    Pair<int> offset(aim(cx * m.a11 + cy * m.a21), aim(cx * m.a12 + cy * m.a22));
    // One time in eight the offset comes from almost the whole int range, to strain sums of offset
    // and coordinate.
    if (rng() % 8 == 0) offset = {pick(-2147483647, 2147483647), pick(-2147483647, 2147483647)};
    // The call itself is the test: no pixel is compared, and all three modes are drawn at random,
    // with and without a key.
    dst.view.XFormLin(src.view, m, offset, rng() % 2 ? kNoKey : 0, pick(-1, 1));
  }
}

}  // namespace

}  // namespace rasterkit
