// Sine Blobs IV: rings about the centre crossed by diagonal and row waves.
#include <cmath>

#include "effect-sine-blobs-1/sine_blobs.h"
#include "frame/stepped_quotient.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sine Blobs IV\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2800\r"
    "Par1=S,Control 1,0,255,34\rPar2=S,Control 2,0,255,74\rPar3=S,Control "
    "3,0,255,76\rPar4=S,Control 4,0,255,48\r"
    "Par5=S,Phase,-255,255,0\rPar6=S2,Red Frequency,0,255,46\rPar7=S2,Green Frequency,0,255,54\r"
    "Par8=S2,Blue Frequency,0,255,46\r";

// 1 / x as an integer quotient: 1 on column (or row) 1, 0 everywhere else, column 0 too.
int64_t Reciprocal(int64_t v) { return v == 1 ? 1 : 0; }

// The field's terms that depend on the row alone.
struct RowTerms {
  int64_t diagonalShift;  // subtracted from the diagonal wave's angle
  int64_t ringShift;      // added to the ring wave's angle
  int64_t bent[2];        // the bent row wave, off column 1 and on it
  int64_t rowWave;        // subtracted

  RowTerms(int64_t y, int64_t h, const double (&bend)[2]) {
    const sine_blobs::Controls& k = sine_blobs::controls;
    diagonalShift = zdl::Sin((k.c2 * y * 32) / h);
    ringShift = zdl::Cos((Reciprocal(y) * k.c2 * 32) / h);
    for (int i = 0; i < 2; ++i)
      bent[i] = zdl::Sin(zdl::Nearest(bend[i] + static_cast<double>((k.c3 * y * 32) / h)));
    rowWave = 32 * zdl::Cos((k.c3 * y * 64) / h);
  }
};

// nearest(√(dx² + dy²)) from the centre, followed column by column with integer tests
// instead of a square root and its rounding: k is the rounded root of n = dx² + dy² exactly
// when k² - k < n <= k² + k (k = 0 for n = 0), and a move by one column changes it by one
// at most. Offsets below 2^22 keep n exact in a double and the root's rounding error far
// from the halfway points, where the two could disagree.
class CentreRadius {
 public:
  CentreRadius() {
    const EffectRecord& r = zdl::Record();
    cx_ = r.width >> 1;
    cy_ = r.height >> 1;
    steady_ = r.width < kLimit && r.height < kLimit;
  }

  int64_t At(int64_t x, int64_t y) {
    const int64_t dx = x - cx_;
    if (steady_ && y == y_ && x == x_ + 1) {
      n_ += 2 * dx - 1;
      k_ += (n_ > k_ * k_ + k_ ? 1 : 0) - (k_ > 0 && n_ <= k_ * k_ - k_ ? 1 : 0);
    } else {
      const int64_t dy = y - cy_;
      n_ = dx * dx + dy * dy;
      k_ = zdl::Nearest(zdl::CentreDistance(x, y));
    }
    x_ = x;
    y_ = y;
    return k_;
  }

 private:
  static constexpr int64_t kLimit = int64_t{1} << 22;
  int64_t cx_, cy_;
  bool steady_;
  int64_t x_ = -2, y_ = -1, n_ = 0, k_ = 0;
};

void Render() {
  const sine_blobs::Controls& k = sine_blobs::controls;
  const int64_t h = zdl::HalfDiagonal();
  // cos((1 / x) c4 32 / h) × 32: its argument is 0 on every column but column 1.
  const double bend[2] = {std::cos(static_cast<double>((Reciprocal(0) * k.c4 * 32) / h)) * 32.0,
                          std::cos(static_cast<double>((Reciprocal(1) * k.c4 * 32) / h)) * 32.0};
  // The waves' angles (x - y) c4 16 / h and (c1 - 128) (u - y) 16 / h: both positions
  // move by at most one from column to column.
  zdl::SteppedQuotient diagonal(k.c4 * 16, h), ring((k.c1 - 128) * 16, h);
  RowTerms row(0, h, bend);
  int64_t rowOf = -1;
  CentreRadius radius;
  sine_blobs::Render([&](int64_t x, int64_t y, int64_t) {
    if (y != rowOf) {
      row = RowTerms(y, h, bend);
      rowOf = y;
    }
    const int64_t u = radius.At(x, y);
    diagonal.MoveTo(x - y);
    ring.MoveTo(u - y);
    return u + 32 * zdl::Cos(diagonal.truncated() - row.diagonalShift) +
           32 * zdl::Sin(ring.truncated() + row.ringShift) + row.bent[Reciprocal(x)] - row.rowWave;
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = sine_blobs::StoreParams, .run = Render};
