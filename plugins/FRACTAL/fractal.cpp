// Fractal: escape-time and Newton fractals over the rectangle, coloured smoothly from a
// palette; a click on the thumbnail recentres the view.
#include <cmath>
#include <cstdint>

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

Escape Iterate(double cr, double ci) {
  int32_t steps = 0;
  if (formula == kNova) {
    double zr = 1.0, zi = 0.0;
    for (int32_t left = iterations; left > 0; --left, ++steps) {
      const double m = zr * zr + zi * zi, m2 = m * m;
      const double nr = (2.0 * zr + (zr * zr - zi * zi) / m2) / 3.0 + cr;
      const double ni = (2.0 / 3.0) * zi - (2.0 / 3.0) * zi * zr / m2 + ci;
      const double dr = nr - zr, di = ni - zi, moved = dr * dr + di * di;
      if (!(moved < 1e20 && moved > 1e-20)) break;
      zr = nr;
      zi = ni;
    }
    return {steps, 0};
  }
  double zr = cr, zi = ci;
  for (int32_t left = iterations; left > 0; --left, ++steps) {
    const double zr2 = zr * zr, zi2 = zi * zi;
    if (zr2 + zi2 > 4.0) {
      const double excess = std::sqrt(zr2 + zi2) - 2.0;
      return {steps, zdl::Nearest(formula == kCubic     ? excess * 68.26666259765625
                                  : formula == kQuartic ? excess * 4.01568603515625
                                                        : excess * 1024.0 / 3.0)};
    }
    if (formula == kCubic) {
      const double r = zr * zr2 - 3.0 * zr * zi2;
      zi = zi * (3.0 * zr2 - zi2) + ci;
      zr = r + cr;
    } else if (formula == kQuartic) {
      const double ar = zr2 - zi2, ai = 2.0 * zr * zi;
      zr = ar * ar - ai * ai + cr;
      zi = 2.0 * ar * ai + ci;
    } else {
      zi = 2.0 * zr * zi + ci;
      zr = zr2 - zi2 + cr;
    }
  }
  return {steps, 0};
}

uint32_t Colour(Escape e) {
  if (e.steps >= iterations) return 0;
  const int32_t u = (e.steps >> 5) & 7;
  const uint32_t c0 = kPalettes[palette][u], c1 = kPalettes[palette][(u + 1) & 7];
  const int64_t p = (e.steps & 31) * 1024 + 1023 - (e.smoothing < 1023 ? e.smoothing : 1023);
  auto channel = [p](int32_t a, int32_t b) { return ((32768 - p) * a + p * b) >> 15; };
  return zdl::Pack(channel(zdl::Red(c0), zdl::Red(c1)), channel(zdl::Green(c0), zdl::Green(c1)),
                   channel(zdl::Blue(c0), zdl::Blue(c1)));
}

void Render() {
  const EffectRecord& r = zdl::Record();
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty || palette < 1 || palette > 4) return;
  const double f = gap * 100.0 / r.width;
  // The plane point moves by f per column and row from its value at (left, top).
  const double rowStartR = centreX + (rows.left - (r.width >> 1)) * f;
  int32_t row = rows.top, column = rows.left;
  double cr = rowStartR, ci = centreY + ((r.height >> 1) - rows.top) * f;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    for (; row < y; ++row) {
      ci -= f;
      cr = rowStartR;
      column = rows.left;
    }
    for (; column < x; ++column) cr += f;
    return Colour(Iterate(cr, ci));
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
