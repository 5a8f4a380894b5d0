// BubbleCross: two crossed sine waves displace four samples; their spread turns the
// pattern from bubbles into crosses.
#include <cstdlib>

#include "frame/effect.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=BubbleCross\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,300\r"
    "Par1=S,X Frequency,0,255,226\rPar2=S,Y Frequency,0,255,226\rPar3=S,X Amplitude,3,16,4\r"
    "Par4=S,Y Amplitude,3,16,4\rPar5=S,Bubble <-> Cross,0,255,255\r";

int32_t periodX, periodY;  // 3..50 pixels per table turn
int32_t amplitudeX, amplitudeY, spread;

// The periods fall from 50 at slider 0 to 3 at 255 and so never reach zero as divisors; 226 gives
// -41 + 50 = 9.
void StoreParams(const zdl::Params& p) {
  periodX = (-47 * p.Int(1)) / 255 + 50;
  periodY = (-47 * p.Int(2)) / 255 + 50;
  amplitudeX = p.Int(3);
  amplitudeY = p.Int(4);
  spread = p.Int(5);
}

void Render() {
  // Amplitudes of 3 to 16 give divisors from 170 down to 32, so a larger amplitude means a longer
  // displacement.
  const int32_t divisorX = 512 / amplitudeX, divisorY = 512 / amplitudeY;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    const int64_t d = zdl::Sin(int64_t{x} * 1024 / periodX) / divisorY;
    const int64_t e = zdl::Sin(int64_t{y} * 1024 / periodY) / divisorX;
    // The spread grows with the difference of the waves and vanishes where they agree. With d = 6,
    // e = 2 and spread 255, f is 8 and the first sample lies at (14, 10); with spread 0 it lies at
    // (6, 2).
    const int64_t f = 2 * std::abs(d - e) * spread / 255;
    return zdl::AverageOfFour(
        zdl::SampleClamped(x + d + f, y + e + f), zdl::SampleClamped(x - d - f, y - e - f),
        zdl::SampleClamped(x + e + f, y + d + f), zdl::SampleClamped(x - e - f, y - d - f));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
