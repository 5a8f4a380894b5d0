// Vortex: turns the image about its centre, most at the centre and not at all at the
// corners.
#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "frame/effect.h"
#include "frame/near_trig.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/sampling.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Vortex\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1500\r"
    "Par1=S,Angle,-999,999,90\r";

// angle: Angle / 64 radians of turn at the centre
zdl::Values<int32_t> values;
auto& [angle] = values;

using zdl::Pair;

// Each lane rounded to float and back, as a value stored in a float and read again.
Pair ThroughFloat(Pair v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }

// Each lane without its sign.
Pair Abs(Pair v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// The measures of the whole image the twist is drawn from.
struct Twist {
  int64_t cx, cy;
  double centreX, centreY;
  double corner, corner2;  // the half diagonal as a float, and its square
  double turn;             // the Angle
  double lastColumn, lastRow;
};

// The twist keeps its lengths and angles in single precision: each named value is worked
// out in double and then stored as a float, so that the sampled positions are those of
// the effect's float arithmetic. The source indices of a run of a row are worked out two
// pixels at a time, lane by lane in the same operations; the few pixels whose near values
// lie too close to a rounding boundary are worked out again with libm.
class TwistedRun {
 public:
  static constexpr int32_t kRun = 256;

  bool Holds(int32_t x, int32_t y) const { return y == row_ && x >= first_ && x - first_ < count_; }
  size_t At(int32_t x) const { return indices_[x - first_]; }

  // The pixels first..last of row y, at most kRun of them.
  void Fill(const Twist& twist, int32_t first, int32_t last, int32_t y) {
    row_ = y;
    first_ = first;
    count_ = last - first + 1 < kRun ? last - first + 1 : kRun;
    const int64_t dy = y - twist.cy;
    int32_t steps[kRun + 1];  // an odd run's spare lane repeats its last pixel
    zdl::RowSteps rowSteps(first - twist.cx, dy);
    for (int32_t i = 0; i < count_; ++i) steps[i] = rowSteps.At(first + i - twist.cx);
    steps[count_] = steps[count_ - 1];
    const double y0 = static_cast<double>(dy), yy = y0 * y0;
    const Pair dyPair = _mm_set1_pd(y0);
    // Radii and turned angles first, then the sources: two shorter chains of dependent
    // steps, so that the work of more pixels overlaps.
    Pair radii[kRun / 2], turned[kRun / 2];
    for (int32_t i = 0; i < count_; i += 2) {
      const int64_t x0 = first + i - twist.cx, x1 = i + 1 < count_ ? x0 + 1 : x0;
      const Pair dx = {static_cast<double>(x0), static_cast<double>(x1)};
      const Pair r = ThroughFloat(_mm_sqrt_pd(dx * dx + yy));
      const Pair theta = Angles(dx, dyPair, steps[i], steps[i + 1]);
      const Pair fade = twist.corner - r;
      radii[i / 2] = r;
      turned[i / 2] = ThroughFloat(theta - twist.turn * (fade * fade) / twist.corner2 * 0.015625);
    }
    for (int32_t i = 0; i < count_; i += 2)
      Sources(twist, radii[i / 2], turned[i / 2], indices_ + i, i + 1 < count_ ? 2 : 1);
  }

 private:
  // float(atan2(y, x)), 0 at the centre. The series value is within 1e-14 of libm's:
  // when both ends of a band of 1e-12 about it round to the same float, so does libm's
  // value.
  static Pair Angles(Pair x, Pair y, int32_t step0, int32_t step1) {
    const Pair near = zdl::NearArcTangents(x, y, step0, step1);
    const __m128 below = _mm_cvtpd_ps(near - 1e-12), above = _mm_cvtpd_ps(near + 1e-12);
    Pair theta = _mm_cvtps_pd(below);
    const int same = _mm_movemask_ps(_mm_cmpeq_ps(below, above));
    for (int lane = 0; lane < 2; ++lane) {
      if ((same >> lane & 1) != 0) continue;
      theta[lane] = x[lane] == 0.0 && y[lane] == 0.0
                        ? 0.0
                        : static_cast<double>(static_cast<float>(std::atan2(y[lane], x[lane])));
    }
    return theta;
  }

  // The indices of the sources at radius r and angle t of `lanes` pixels into found.
  // |t| < pi + 999 / 64, so the series' cosine and sine are within 5e-15 of libm's, and
  // the positions within r × 1e-14 and their rounding: a position at least a band of
  // 1e-11 (r + centre) inside its pixel's rounding interval shows libm's rounds to the
  // same pixel.
  static void Sources(const Twist& twist, Pair r, Pair t, size_t* found, int lanes) {
    const zdl::Directions near = zdl::NearCosSins(t);
    const Pair nearX = r * near.cos + twist.centreX, nearY = r * near.sin + twist.centreY;
    const Pair band = (r + twist.centreX + twist.centreY + 1.0) * 1e-11;
    const Pair px = zdl::RoundedPair(nearX), py = zdl::RoundedPair(nearY);
    const Pair limit = 0.5 - band;
    const int clear = _mm_movemask_pd(
        _mm_and_pd(_mm_cmplt_pd(Abs(nearX - px), limit), _mm_cmplt_pd(Abs(nearY - py), limit)));
    // Held inside the image before the conversion, as ClampedIndex holds them.
    const Pair x = _mm_max_pd(_mm_min_pd(px, _mm_set1_pd(twist.lastColumn)), _mm_setzero_pd());
    const Pair y = _mm_max_pd(_mm_min_pd(py, _mm_set1_pd(twist.lastRow)), _mm_setzero_pd());
    const size_t width = static_cast<size_t>(twist.lastColumn) + 1;
    for (int lane = 0; lane < lanes; ++lane) {
      if ((clear >> lane & 1) != 0) {
        found[lane] = static_cast<size_t>(y[lane]) * width + static_cast<size_t>(x[lane]);
      } else {
        found[lane] = zdl::ClampedIndex(zdl::Nearest(r[lane] * std::cos(t[lane]) + twist.centreX),
                                        zdl::Nearest(r[lane] * std::sin(t[lane]) + twist.centreY));
      }
    }
  }

  int32_t row_ = -1, first_ = 0, count_ = 0;
  size_t indices_[kRun];
};

void Render() {
  const EffectRecord& record = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  const double w = record.width, h = record.height;
  const float corner = static_cast<float>(std::sqrt(w * w + h * h) * 0.5);
  Twist twist;
  twist.cx = record.width >> 1;
  twist.cy = record.height >> 1;
  twist.centreX = static_cast<double>(twist.cx);
  twist.centreY = static_cast<double>(twist.cy);
  twist.corner = corner;
  twist.corner2 = static_cast<double>(corner) * corner;
  twist.turn = angle;
  twist.lastColumn = w - 1.0;
  twist.lastRow = h - 1.0;
  TwistedRun run;
  zdl::ForEachDisplacedPixel([&twist, &run, &rows](int32_t x, int32_t y, uint32_t) {
    if (!run.Holds(x, y)) run.Fill(twist, x, rows.right, y);
    return run.At(x);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
