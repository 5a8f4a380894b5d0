// Dolphin: a pattern grown by a recurrence carried from pixel to pixel in scan order,
// across row ends and through unselected pixels alike.
#include <cstdlib>
#include <cstring>

#include "frame/angle_steps.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"
#include "frame/stepped_quotient.h"
#include "frame/whole_steps.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Dolphin\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2200\r"
    "Par1=S2,Generator 1,0,255,25\rPar2=S2,Generator 2,0,255,83\rPar3=S,Phase,0,255,196\r"
    "Par4=S,Shade,0,255,255\rPar5=S,Color Cycle,0,255,145\rPar6=S,Light,0,255,57\r"
    "Par7=S,Background,0,255,176\rPar8=S2,Brightness,0,255,157\r";

// Colour constants, one set per quarter of the Shade range.
struct Palette {
  int32_t ra, rb, rc, ga, gb, ba, bb, bc;
};
constexpr Palette kPalettes[4] = {
    {0, 50, 300, 20, 40, -120, 0, 300},
    {190, 0, 240, 160, 110, 90, 140, 340},
    {120, 40, 290, 80, -90, -150, 90, 310},
    {20, -140, 265, 50, 0, -150, -10, 315},
};

int64_t phase, background, cycle, light, brightness;    // cycle, light, brightness as stored
int64_t columnFrequency, rowFrequency, mixedFrequency;  // G1, G1y, G2
const Palette* palette = &kPalettes[3];

void StoreParams(const zdl::Params& p) {
  columnFrequency = (p.Int(1) * 220) / 255 + 30;
  rowFrequency = (p.Int(1) * 150) / 255 + 50;
  mixedFrequency = (p.Int(2) * 180) / 255;
  phase = p.Int(3);
  palette = &kPalettes[p.Int(4) / 64];
  cycle = (p.Int(5) * 1400) / 255 - 700;
  light = 255 - p.Int(6);
  background = p.Int(7);
  brightness = (p.Int(8) * 150) / 255 - 100;
}

struct State {
  int64_t c = 0, d = 0, e = 0, f = 0, v = 0;

  uint32_t Colour(zdl::AngleSteps& angles) const {
    const Palette& k = *palette;
    const int64_t b = std::abs((-450 * light) / 255 + c - v - (-1200 * light) / 255 - 750);
    const int64_t j = (zdl::Cos(zdl::RoundedRoot(c + 255, v + cycle)) * b) >> 9;
    const int64_t a = zdl::RoundedRoot(c + (-1000 * light) / 255 + 400, v - 500);
    const int64_t l = (a * zdl::Sin(std::abs(c + 255 - v - cycle))) >> 9;
    const int64_t n = zdl::RoundedRoot(j, 2 * l) / ((background * 2) / 255 + 3);
    const int64_t m = std::abs(j - l);
    const int64_t p = ((m * zdl::Cos(n)) >> 9) / 4;
    const int64_t q = angles.Of(double(m), double(n));
    const int64_t r = std::abs(n - m);
    const int64_t z = (-(2 * p * background)) / 255;
    const int64_t red =
        ((std::abs(std::abs(k.ra + q - r) - j - k.rb) + 160) * 460) / (15 * n + 160) + p + z +
        k.rc + brightness - 205;
    const int64_t green =
        ((std::abs(std::abs(k.ga + q - r) - j - k.gb) + 160) * 460) / (20 * n + 160) + p + z +
        brightness + 95;
    const int64_t blue =
        ((std::abs(std::abs(q + k.ba - r) - j - k.bb) + 160) * 460) / (25 * n + 160) + p + z +
        k.bc + brightness - 205;
    return zdl::PackClamped(red, green, blue);
  }

  // f1 and d1 are the column's and the row's waves, rowWave and columnWave the two waves
  // of the mixed generator.
  void Advance(int64_t f1, int64_t d1, int64_t rowWave, int64_t columnWave) {
    const int64_t c1 = (zdl::Cos(f1) * (e + (phase * (f - e)) / 255 + rowWave)) >> 9;
    const int64_t e1 = d + columnWave - (d * phase * 2) / 255;
    *this = {c1, d1, e1, f1, zdl::RoundedRoot(d1, e1)};
  }
};

// Colours worked out in this run, by the state (c, v) they depend on: the pattern
// repeats them along a row and from row to row. Direct-mapped: a clash only costs a
// recomputation.
class KnownColours {
 public:
  void Forget() { std::memset(keys_, 0, sizeof keys_); }

  template <typename Compute>
  uint32_t Get(int64_t c, int64_t v, Compute&& compute) {
    if (c <= -32768 || c >= 32768 || v < 0 || v >= 65536) return compute();
    // Never 0, the mark of an empty slot.
    const uint32_t key = static_cast<uint32_t>(c + 32768) << 16 | static_cast<uint32_t>(v);
    const size_t slot = (key * 0x9E3779B1u) >> (32 - kBits);
    if (keys_[slot] != key) {
      keys_[slot] = key;
      colours_[slot] = compute();
    }
    return colours_[slot];
  }

 private:
  static constexpr int kBits = 15;
  uint32_t keys_[1 << kBits], colours_[1 << kBits];
};

KnownColours knownColours;

void Render() {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty) return;
  knownColours.Forget();
  zdl::AngleSteps angles;
  const bool masked = r.masked != 0;
  zdl::SteppedQuotient columnAngle(columnFrequency * 14, r.width);
  zdl::SteppedQuotient mixedAngle((mixedFrequency + 60) * 14, r.width);
  State state;
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(r.width);
    const uint32_t* src = r.src + rowStart;
    uint32_t* dst = r.dst + rowStart;
    const int64_t d1 = zdl::Cos((y * rowFrequency * 14) / r.height);
    const int64_t rowWave = zdl::Cos((-y * (mixedFrequency + 40) * 14) / r.height);
    // Two steps before the rectangle's first column only advance the state.
    const int64_t first = static_cast<int64_t>(rows.left) - 2;
    for (int64_t x = first; x <= rows.right; ++x) {
      if (x >= rows.left) {
        const uint32_t source = src[x];
        if (!masked || (source & 0xFF000000u) != 0) {
          dst[x] = (source & 0xFF000000u) |
                   knownColours.Get(state.c, state.v, [&] { return state.Colour(angles); });
        }
      }
      state.Advance(zdl::Cos(columnAngle.TruncatedAt(x)), d1, rowWave, zdl::Cos(mixedAngle.TruncatedAt(x)));
    }
    if (!zdl::RowFinished(y - rows.top + 1)) return;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
