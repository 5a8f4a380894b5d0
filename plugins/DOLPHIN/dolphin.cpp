// Dolphin: a pattern grown by a recurrence carried from pixel to pixel in scan order,
// across row ends and through unselected pixels alike.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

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

int64_t Root(int64_t a, int64_t b) {
  const double x = static_cast<double>(a), y = static_cast<double>(b);
  return zdl::Nearest(std::sqrt(x * x + y * y));
}

struct State {
  int64_t c = 0, d = 0, e = 0, f = 0, v = 0;

  uint32_t Colour() const {
    const Palette& k = *palette;
    const int64_t b = std::abs((-450 * light) / 255 + c - v - (-1200 * light) / 255 - 750);
    const int64_t j = (zdl::Cos(Root(c + 255, v + cycle)) * b) >> 9;
    const int64_t a = Root(c + (-1000 * light) / 255 + 400, v - 500);
    const int64_t l = (a * zdl::Sin(std::abs(c + 255 - v - cycle))) >> 9;
    const int64_t n = Root(j, 2 * l) / ((background * 2) / 255 + 3);
    const int64_t m = std::abs(j - l);
    const int64_t p = ((m * zdl::Cos(n)) >> 9) / 4;
    const int64_t q =
        m == 0 && n == 0
            ? 0
            : zdl::Nearest(std::atan2(double(m), double(n)) * 512.0 / std::numbers::pi);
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

  void Advance(int64_t x, int64_t y, int64_t width, int64_t height) {
    const int64_t f1 = zdl::Cos((x * columnFrequency * 14) / width);
    const int64_t d1 = zdl::Cos((y * rowFrequency * 14) / height);
    const int64_t c1 = (zdl::Cos(f1) * (e + (phase * (f - e)) / 255 +
                                        zdl::Cos((-y * (mixedFrequency + 40) * 14) / height))) >>
                       9;
    const int64_t e1 =
        d + zdl::Cos((x * (mixedFrequency + 60) * 14) / width) - (d * phase * 2) / 255;
    *this = {c1, d1, e1, f1, Root(d1, e1)};
  }
};

void Render() {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty) return;
  State state;
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(r.width);
    // Two steps before the rectangle's first column only advance the state.
    for (int64_t x = static_cast<int64_t>(rows.left) - 2; x <= rows.right; ++x) {
      if (x >= rows.left) {
        const uint32_t source = r.src[rowStart + static_cast<size_t>(x)];
        if (r.masked == 0 || (source & 0xFF000000u) != 0) {
          r.dst[rowStart + static_cast<size_t>(x)] = (source & 0xFF000000u) | state.Colour();
        }
      }
      state.Advance(x, y, r.width, r.height);
    }
    if (!zdl::RowFinished(y - rows.top + 1)) return;
  }
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
