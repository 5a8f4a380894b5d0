// Color Vortex: bands from the red channel twisted by the angle about the centre, and
// a fill colour shifted by them per channel with a contrast colour.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Color Vortex\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,1700\r"
    "Par1=S,Whirlywarp,0,255,251\rPar2=S,Details,0,255,109\rPar3=O,Contrast Color,2ADCB5\r"
    "Par4=O,Fill Color,77154F\r";

struct Tone {
  int32_t contrast;  // ct × 360 / 255 − 180
  int32_t fill;      // fl × 200 / 255
};
Tone tones[3];  // red, green, blue
int32_t bands, ringTwist, turnTwist;

void StoreParams(const zdl::Params& p) {
  ringTwist = (p.Int(1) * 400) / 255 - 100;
  turnTwist = (p.Int(1) * 1500) / 255 - 500;
  bands = p.Int(2) * 96 / 255 + 4;
  const uint32_t contrast = static_cast<uint32_t>(p.Int(3)), fill = static_cast<uint32_t>(p.Int(4));
  for (int n = 0; n < 3; ++n) {
    const int32_t shift = 16 - 8 * n;
    tones[n] = {static_cast<int32_t>((contrast >> shift) & 0xFF) * 360 / 255 - 180,
                static_cast<int32_t>((fill >> shift) & 0xFF) * 200 / 255};
  }
}

int32_t Channel(int64_t k, const Tone& tone) {
  const int64_t p = k * tone.contrast / 16384 + tone.fill;
  return zdl::Clamp255((p & 256) == 0 ? p + 33 : 511 - (p & 511));
}

// The colour of each wave, filled in as the run meets the waves. |c - e| stays below
// 512 + sqrt(510) (x × 255 / d <= 510) and |cos| <= 512, so |wave| < 24886. A picture
// with fewer pixels than waves works every colour out afresh.
class WaveColours {
 public:
  void Forget() {
    const EffectRecord& r = zdl::Record();
    keeping_ = int64_t{r.width} * r.height >= 2 * kReach;
    if (keeping_ && ++run_ == 0) {  // the marks have come round: clear them
      for (Entry& e : entries_) e.run = 0;
      run_ = 1;
    }
  }
  uint32_t Of(int64_t wave) {
    if (!keeping_ || wave <= -kReach || wave >= kReach) return Compute(wave);
    Entry& e = entries_[static_cast<size_t>(wave + kReach)];
    if (e.run != run_) {
      e.colour = Compute(wave);
      e.run = run_;
    }
    return e.colour;
  }

 private:
  static constexpr int64_t kReach = 24886;
  static uint32_t Compute(int64_t wave) {
    return zdl::Pack(Channel(wave, tones[0]), Channel(wave, tones[1]), Channel(wave, tones[2]));
  }
  struct Entry {
    uint32_t run;  // the run that filled it in
    uint32_t colour;
  };
  bool keeping_ = false;
  uint32_t run_ = 0;
  Entry entries_[2 * kReach - 1];
};
WaveColours waveColours;

// n / d for 0 <= n < 2^40 and 1 <= d < 2^31, by a multiplication: with 2^l >= d and
// m = ceil(2^(40 + l) / d), m d exceeds 2^(40 + l) by less than d <= 2^l, so that
// n m / 2^(40 + l) exceeds n / d by less than 1 / d and its floor is floor(n / d).
class Reciprocal {
 public:
  explicit Reciprocal(int64_t d) {
    while ((int64_t{1} << shift_) < d) ++shift_;
    // 2^(40 + l) / d in two steps of at most 63 bits: l <= 31 and the remainder is < d.
    const uint64_t divisor = static_cast<uint64_t>(d), high = uint64_t{1} << (shift_ + 8);
    const uint64_t low = (high % divisor) << 32;
    multiplier_ = (high / divisor << 32) + low / divisor + (low % divisor != 0 ? 1 : 0);
  }
  int64_t Divide(int64_t n) const {
    const unsigned __int128 product = static_cast<unsigned __int128>(n) * multiplier_;
    return static_cast<int64_t>(product >> (40 + shift_));
  }

 private:
  int shift_ = 0;
  uint64_t multiplier_ = 0;
};

void Render() {
  const EffectRecord& record = zdl::Record();
  const int64_t d = zdl::HalfDiagonal();
  const Reciprocal byD(d);  // x × 255 and x × red stay below 2^40, d below 2^31
  int32_t bandWave[256];    // c for each red value
  for (int64_t red = 0; red < 256; ++red) bandWave[red] = zdl::Sin(bands * red / 9);
  waveColours.Forget();
  zdl::PolarScan scan;
  int64_t rootOf = -1;  // the root's argument last met, and the root
  double root = 0.0;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int64_t red = zdl::Red(source);
    const int32_t angle = scan.At(x - (record.width >> 1), y - (record.height >> 1)).angle;
    const int32_t c = bandWave[red];
    // The root stays unrounded; only the final product is rounded. Its argument changes
    // every few columns only.
    const int64_t column = byD.Divide(x * int64_t{255});
    if (column != rootOf) {
      rootOf = column;
      root = std::sqrt(static_cast<double>(column));
    }
    const double e = root;
    const int32_t k =
        (zdl::Sin(turnTwist + angle + 24) - zdl::Cos(ringTwist - byD.Divide(x * red))) & 1023;
    const int64_t wave = zdl::Nearest((c - e) * zdl::Cos(k) / 11.0);
    return waveColours.Of(wave);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
