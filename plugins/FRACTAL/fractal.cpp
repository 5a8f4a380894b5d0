// Fractal: escape-time and Newton fractals over the rectangle, coloured smoothly from a
// palette; a click on the thumbnail recentres the view.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frame/effect.h"
#include "frame/messages.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Fractal\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,200\r"
    "Par1=F,X,15,0,-2.5,2,-0.7\rPar2=F,Y,15,0,-2,2,0\rPar3=F,Gap,15,0,-0,0.2,0.03\rPar4=I,"
    "Iterations,10,9999,64\r"
    "Par5=L,Palette,4,Flames,Icestorm,Forest,Color Cycle,4\r"
    "Par6=L,Type,4,Mandelbrot,MandelBrot2,Mandelbrot3,Derbyshire Nova,1\r";

enum Formula { kMandelbrot = 1, kCubic = 2, kQuartic = 3, kNova = 4 };

// Row 0 is never chosen; the Palette list numbers rows 1 to 4.
constexpr uint32_t kPalettes[5][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0x200000, 0xFF0000, 0xF0B000, 0xFFEEFF, 0x202000, 0xFF0020, 0xFFFF00, 0xFFFFFF},
    {0x000020, 0x4040FF, 0x888888, 0xEEEEFF, 0x000020, 0x4040FF, 0x888888, 0xEEEEFF},
    {0x002000, 0x50E040, 0x504000, 0xC0E0C0, 0x004000, 0x40F040, 0x709000, 0xD0F0D0},
    {0x400000, 0xFF0000, 0xFFFF00, 0x20A000, 0x0020E0, 0x7000FF, 0xFF2080, 0xFFFFFF},
};

constexpr double kMinGap = 3e-15, kMinGapStep = 1e-15;

double centreX, centreY, gap;
int32_t iterations, palette, formula;
// Their addresses travel in posted messages, so they stay put until the next update.
double gapStep, clickedX, clickedY;

void PostValue(int parameter, int sub, const double* value) {
  zdl::Post(ZDLM_SETCONTROL, ZDL_WPARAM(parameter, sub), reinterpret_cast<intptr_t>(value));
}

void StoreParams(const zdl::Params& p) {
  centreX = p.Float(1);
  centreY = p.Float(2);
  gap = p.Float(3);
  iterations = p.Int(4);
  palette = p.Int(5);
  formula = p.Int(6);
  // The view never collapses to a point.
  if (gap < kMinGap) {
    gap = kMinGap;
    PostValue(3, ZDLS_VALUE, &gap);
  }
  PostValue(1, ZDLS_STEP, &gap);
  PostValue(2, ZDLS_STEP, &gap);
  gapStep = gap * 0.0625 < kMinGapStep ? kMinGapStep : gap * 0.0625;
  PostValue(3, ZDLS_STEP, &gapStep);
}

// Steps made before the point escaped (iterations when it never did) and the smoothing
// value of the escape.
struct Escape {
  int32_t steps;
  int32_t smoothing;
};

// Plane points iterated side by side, two to a vector register and kPairs registers
// at once: points do not depend on each other, so their steps overlap. Each lane does
// the operations of one point in the order written, IEEE double by IEEE double, so
// every point ends at the same step with the same value as on its own. A lane whose
// point has ended goes on with values nobody reads; neighbouring points end after
// about as many steps, so little of that is wasted.
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using PairMask = int64_t __attribute__((vector_size(2 * sizeof(int64_t))));
constexpr int kPairs = 4, kLanes = 2 * kPairs;

template <int kFormula>
int32_t Smoothing(double magnitude) {
  const double excess = std::sqrt(magnitude) - 2.0;
  return zdl::Nearest(kFormula == kCubic     ? excess * 68.26666259765625
                      : kFormula == kQuartic ? excess * 4.01568603515625
                                             : excess * 1024.0 / 3.0);
}

// The escapes of the first n <= kLanes points (re[i], im); re holds kLanes values.
template <int kFormula>
void Iterate(const double* re, double im, int n, Escape* escapes) {
  Pair cr[kPairs], ci[kPairs], zr[kPairs], zi[kPairs];
  PairMask live[kPairs];  // lanes whose point still goes
  for (int p = 0; p < kPairs; ++p) {
    const int l = 2 * p;
    cr[p] = Pair{re[l], re[l + 1]};
    ci[p] = Pair{im, im};
    live[p] = PairMask{l < n ? -1 : 0, l + 1 < n ? -1 : 0};
    zr[p] = kFormula == kNova ? Pair{1.0, 1.0} : cr[p];
    zi[p] = kFormula == kNova ? Pair{0.0, 0.0} : ci[p];
  }
  int going = n;
  for (int32_t step = 0; step < iterations; ++step) {
    Pair value[kPairs];  // what ends a point: its magnitude, or how far it moved
    PairMask ending[kPairs], anyEnding = PairMask{0, 0};
    for (int p = 0; p < kPairs; ++p) {
      if constexpr (kFormula == kNova) {
        const Pair m = zr[p] * zr[p] + zi[p] * zi[p], m2 = m * m;
        const Pair nr = (2.0 * zr[p] + (zr[p] * zr[p] - zi[p] * zi[p]) / m2) / 3.0 + cr[p];
        const Pair ni = (2.0 / 3.0) * zi[p] - (2.0 / 3.0) * zi[p] * zr[p] / m2 + ci[p];
        const Pair dr = nr - zr[p], di = ni - zi[p];
        value[p] = dr * dr + di * di;
        ending[p] = live[p] & ~((value[p] < 1e20) & (value[p] > 1e-20));
        zr[p] = nr;
        zi[p] = ni;
      } else {
        const Pair zr2 = zr[p] * zr[p], zi2 = zi[p] * zi[p];
        value[p] = zr2 + zi2;
        ending[p] = live[p] & (value[p] > 4.0);
        if constexpr (kFormula == kCubic) {
          const Pair r = zr[p] * zr2 - 3.0 * zr[p] * zi2;
          zi[p] = zi[p] * (3.0 * zr2 - zi2) + ci[p];
          zr[p] = r + cr[p];
        } else if constexpr (kFormula == kQuartic) {
          const Pair ar = zr2 - zi2, ai = 2.0 * zr[p] * zi[p];
          zr[p] = ar * ar - ai * ai + cr[p];
          zi[p] = 2.0 * ar * ai + ci[p];
        } else {
          zi[p] = 2.0 * zr[p] * zi[p] + ci[p];
          zr[p] = zr2 - zi2 + cr[p];
        }
      }
      anyEnding |= ending[p];
    }
    if ((anyEnding[0] | anyEnding[1]) == 0) continue;
    for (int l = 0; l < n; ++l) {
      if (ending[l / 2][l % 2] == 0) continue;
      escapes[l] = {step, kFormula == kNova ? 0 : Smoothing<kFormula>(value[l / 2][l % 2])};
      --going;
    }
    if (going == 0) return;
    for (int p = 0; p < kPairs; ++p) live[p] &= ~ending[p];
  }
  // The points still going made every step.
  for (int l = 0; l < n; ++l) {
    if (live[l / 2][l % 2] != 0) escapes[l] = {iterations > 0 ? iterations : 0, 0};
  }
}

void IterateFormula(const double* re, double im, int n, Escape* escapes) {
  switch (formula) {
    case kCubic:
      return Iterate<kCubic>(re, im, n, escapes);
    case kQuartic:
      return Iterate<kQuartic>(re, im, n, escapes);
    case kNova:
      return Iterate<kNova>(re, im, n, escapes);
    default:
      return Iterate<kMandelbrot>(re, im, n, escapes);
  }
}

uint32_t Colour(Escape e) {
  if (e.steps >= iterations) return 0;
  const int32_t u = (e.steps >> 5) & 7;
  const uint32_t c0 = kPalettes[palette][u], c1 = kPalettes[palette][(u + 1) & 7];
  const int64_t p = (e.steps & 31) * 1024 + 1023 - (e.smoothing < 1023 ? e.smoothing : 1023);
  // (32768 - p) a + p b, with one product.
  auto channel = [p](int64_t a, int64_t b) { return (32768 * a + p * (b - a)) >> 15; };
  return zdl::Pack(channel(zdl::Red(c0), zdl::Red(c1)), channel(zdl::Green(c0), zdl::Green(c1)),
                   channel(zdl::Blue(c0), zdl::Blue(c1)));
}

// The colours of the selected pixels among up to kRun columns of a row from `first` on.
class ColouredRun {
 public:
  static constexpr int32_t kRun = 256;

  bool Holds(int32_t x, int32_t y) const { return y == row_ && x >= first_ && x - first_ < kRun; }
  uint32_t At(int32_t x) const { return colours_[x - first_]; }

  // cr(x) gives the plane's real part at column x of row y, whose imaginary part is ci.
  template <typename RealAt>
  void Fill(int32_t first, int32_t last, int32_t y, double ci, RealAt&& cr) {
    const EffectRecord& r = zdl::Record();
    const uint32_t* src = r.src + static_cast<size_t>(y) * static_cast<size_t>(r.width);
    row_ = y;
    first_ = first;
    double re[kRun + kLanes];  // the last lanes' values are read, not used
    int32_t columns[kRun];
    int32_t n = 0;
    for (int32_t x = first; x <= last && x - first < kRun; ++x) {
      const double real = cr(x);
      if (r.masked != 0 && (src[x] & 0xFF000000u) == 0) continue;
      re[n] = real;
      columns[n++] = x;
    }
    for (int32_t i = n; i < n + kLanes; ++i) re[i] = 0.0;
    Escape escapes[kRun];
    for (int32_t i = 0; i < n; i += kLanes) {
      IterateFormula(re + i, ci, n - i < kLanes ? n - i : kLanes, escapes + i);
    }
    for (int32_t i = 0; i < n; ++i) colours_[columns[i] - first] = Colour(escapes[i]);
  }

 private:
  int32_t row_ = -1, first_ = 0;
  uint32_t colours_[kRun] = {};
};

void Render() {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty || palette < 1 || palette > 4) return;
  const double f = gap * 100.0 / r.width;
  // The plane point moves by f per column and row from its value at (left, top).
  const double rowStartR = centreX + (rows.left - (r.width >> 1)) * f;
  int32_t row = rows.top, column = rows.left;
  double cr = rowStartR, ci = centreY + ((r.height >> 1) - rows.top) * f;
  auto realAt = [&](int32_t x) {
    for (; column < x; ++column) cr += f;
    return cr;
  };
  ColouredRun run;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    for (; row < y; ++row) {
      ci -= f;
      cr = rowStartR;
      column = rows.left;
    }
    if (!run.Holds(x, y)) run.Fill(x, rows.right, y, ci, realAt);
    return run.At(x);
  });
}

// A click on the thumbnail makes the clicked point the view centre; both values follow
// with one instant preview after the second.
void Command(int32_t command, void* data) {
  if (command != ZDL_CLICK || data == nullptr) return;
  const EffectClick& click = *static_cast<const EffectClick*>(data);
  if (click.on_thumbnail != 1 || click.width < 1 || click.height < 1) return;
  const double w = click.width, perPixel = gap * 100.0 / w;
  clickedX = centreX + (static_cast<double>(static_cast<int64_t>(click.width) * (click.x - 32767)) /
                        65535.0) *
                           perPixel;
  clickedY =
      centreY +
      (static_cast<double>(-(static_cast<int64_t>(click.y) - 32767) * click.height) / 65535.0) *
          perPixel;
  zdl::Post(ZDLM_LIVEOFF, 0, 0);
  PostValue(1, ZDLS_VALUE, &clickedX);
  zdl::Post(ZDLM_LIVEON, 0, 0);
  PostValue(2, ZDLS_VALUE, &clickedY);
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor,
                               .params = StoreParams,
                               .run = Render,
                               .command = Command,
                               .copy_at_begin = true};
