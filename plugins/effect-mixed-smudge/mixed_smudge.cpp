// Mixed Smudge: each channel mixed with its distance from a target built from the
// colour and the pixel's own channel sum.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.4\rName=Mixed Smudge\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,1400\r"
    "Par1=O,Color,0327A1\rPar2=S,Mix 1,1,255,129\rPar3=S,Mix 2,1,255,66\r";

int32_t mixOwn, mixDivisor;
int32_t targetR, targetG, targetB;  // each colour channel k as nearest(k × 257 / 255 + 255.5)

int32_t Target(int32_t k) { return zdl::Nearest(k * 257 / 255.0 + 0.5 + 255.0); }

void StoreParams(const zdl::Params& p) {
  const uint32_t colour = static_cast<uint32_t>(p.Int(1));
  mixOwn = p.Int(2);
  mixDivisor = p.Int(3);
  targetR = Target(zdl::Red(colour));
  targetG = Target(zdl::Green(colour));
  targetB = Target(zdl::Blue(colour));
}

// The quotient is an integer division's, truncated toward zero, taken in float so that the
// pixel loop vectorises (there is no vector integer division). With |e| <= 594 and the
// mixes in 1..255, |mix| < 2^18 is exact in a float, and the float quotient of k + r / d
// is off by less than |k| × 2^-24 < 2^-6 / d, so it never reaches the next integer.
int32_t Channel(int32_t c, int32_t target, int32_t t) {
  const int32_t e = target - t - c;
  const int32_t mix = std::abs(e) * (mixDivisor - mixOwn) + c * mixOwn;
  return zdl::Clamp255(
      static_cast<int32_t>(static_cast<float>(mix) / static_cast<float>(mixDivisor)));
}

void Render() {
  zdl::ForEachPixel([](int32_t, int32_t, uint32_t source) {
    const int32_t r = zdl::Red(source), g = zdl::Green(source), b = zdl::Blue(source);
    const int32_t t = r + g + b / 3;  // only blue is divided
    return zdl::Pack(Channel(r, targetR, t), Channel(g, targetG, t), Channel(b, targetB, t));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
