// Pinwheel III: two spoke waves whose twist grows with the radius, by a square law or
// by a law pulled toward the half diagonal, blended or differenced per channel.
#include <algorithm>
#include <cstdlib>

#include "effect-pinwheel-1/pinwheel.h"
#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/polar_cells.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.1\rName=Pinwheel III\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,4300\r"
    "Par1=C,Pattern A/B,1\rPar2=S,Spokes 1,0,255,40\rPar3=S,Spokes 2,0,255,40\rPar4=S,Twist "
    "1,-128,127,8\r"
    "Par5=S,Twist 2,-128,127,-16\rPar6=S,Color Transform,0,255,152\rPar7=O,Color,55B600\r";

struct Wave {
  int32_t twist;
  int32_t arms;  // spoke multiplier, 2..24
};

int32_t pattern;
pinwheel::Settings settings;
Wave wave1, wave2;
zdl::PolarCells<uint32_t> colours;  // of the cells met in this run

Wave MakeWave(int32_t spokes, int32_t twist) {
  return {twist, zdl::Nearest(spokes * 23 / 255.0 + 1.5)};
}

void StoreParams(const zdl::Params& p) {
  pattern = p.Int(1);
  settings = pinwheel::Settings::Read(p, 2);
  wave1 = MakeWave(settings.spokes1, settings.twist1);
  wave2 = MakeWave(settings.spokes2, settings.twist2);
}

// -128..128. The twist law runs in 64 bits: u * u * twist passes 32 bits on large images.
// With Pattern A/B off the square law divides by H² / 256, which is 0 below a half
// diagonal of 16 pixels; such small images divide by 1 instead.
int64_t SpokeWave(const zdl::Polar& at, const Wave& w, int64_t halfDiagonal, int64_t squareScale) {
  const int64_t u = at.radius;
  int64_t turn;
  if (pattern == 0) {
    const int64_t a = (u * u) / squareScale;
    turn =
        zdl::Nearest(static_cast<double>(2 * a * w.twist) / 255.0 + 0.5 - static_cast<double>(a));
  } else {
    const int64_t b = zdl::Nearest(static_cast<double>(2 * u * w.twist) / 255.0 + 0.5);
    turn = (u * (u - b / halfDiagonal) * w.twist) / 256;
  }
  return zdl::Sin((at.angle + turn) * w.arms) / 4;
}

void Render() {
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  const int64_t squareScale = std::max<int64_t>(halfDiagonal * halfDiagonal / 256, 1);
  colours.Forget();
  zdl::ForEachPolarPixel([&](const zdl::Polar& cell) {
    return colours.Get(cell, [&](const zdl::Polar& at) -> uint32_t {
      using pinwheel::Bit;
      const pinwheel::Settings& k = settings;
      const int64_t p1 = SpokeWave(at, wave1, halfDiagonal, squareScale);
      const int64_t p2 = SpokeWave(at, wave2, halfDiagonal, squareScale);
      const int64_t lo = std::min(p1, p2), hi = std::max(p1, p2), d = std::abs(p1 - p2);
      auto channel = [&](int bit, int32_t c) {
        return Bit(k.rules, bit) ? pinwheel::Blend(hi, lo, c) : (d * c) / 128;
      };
      const int64_t redFirst =
          Bit(k.rules, 4) ? hi
          : pattern == 0
              ? zdl::Nearest(static_cast<double>(k.colourR * (d - p1)) / 255.0 + 0.5 + p1)
              : p2 - p1;
      const int64_t red = pinwheel::Blend(redFirst, Bit(k.rules, 7) ? lo : p1 - p2, k.colourR);
      return zdl::PackClamped(red, channel(6, k.colourG), channel(5, k.colourB));
    });
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
