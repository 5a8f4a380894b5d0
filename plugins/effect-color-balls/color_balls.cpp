// Color Balls: per channel, a sine of the distance along the anti-diagonal minus a sine
// of the distance from the bottom row.
#include <cmath>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/stepped_quotient.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Balls\rCopyright=Tessaline effects\rOpt=PWC\rHelp=ZDL3.HLP,300\r"
    "Par1=S,Red 1,0,255,25\rPar2=S,Red 2,0,255,32\rPar3=S,Green 1,0,255,33\rPar4=S,Green "
    "2,0,255,52\r"
    "Par5=S,Blue 1,0,255,74\rPar6=S,Blue 2,0,255,15\r";

int64_t diagonalFrequency[3], rowFrequency[3];

void StoreParams(const zdl::Params& p) {
  for (int k = 0; k < 3; ++k) {
    diagonalFrequency[k] = p.Int(1 + 2 * k);
    rowFrequency[k] = p.Int(2 + 2 * k);
  }
}

// S[nearest(sqrt(d² × frequency))], the product wrapped to 32 bits as the pattern has
// always formed it: on images far taller than wide it wraps negative, the root is NaN
// and the rounding takes it as 0.
int32_t Wave(int64_t d, int64_t frequency) {
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(d * d * frequency));
  return zdl::Sin(zdl::Nearest(std::sqrt(static_cast<double>(product))));
}

// The three channels' waves of one distance, kept while the distance stays the same:
// on images wider than 640 pixels it does for several pixels in a row.
class Waves {
 public:
  explicit Waves(const int64_t (&frequency)[3]) : frequency_(frequency) {}

  const int32_t* At(int64_t d) {
    if (!known_ || d != d_) {
      for (int k = 0; k < 3; ++k) waves_[k] = Wave(d, frequency_[k]);
      d_ = d;
      known_ = true;
    }
    return waves_;
  }

 private:
  const int64_t (&frequency_)[3];
  bool known_ = false;
  int64_t d_ = 0;
  int32_t waves_[3] = {};
};

void Render() {
  const int64_t w = zdl::Record().width, h = zdl::Record().height;
  // Both distances in 640ths of the width: 640 (w - x - y) / w along the anti-diagonal,
  // one step down for each column, and 640 (h - y) / w from the bottom row.
  zdl::SteppedQuotient along(640, w);
  Waves diagonal(diagonalFrequency), row(rowFrequency);
  const int32_t* b = nullptr;
  int64_t rowOf = -1;
  zdl::ForEachPixel([&](int64_t x, int64_t y, uint32_t) {
    if (y != rowOf) {
      b = row.At(((h - y) * 640) / w);
      rowOf = y;
    }
    along.MoveTo(w - x - y);
    const int64_t p = along.truncated();
    const int32_t* a = diagonal.At(p);
    return zdl::PackClamped(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
