// Colors of a Fairground: each channel averages four samples spread around the pixel
// in angle and radius, each channel with its own spread.
#include <algorithm>
#include <array>
#include <cstddef>

#include "frame/effect.h"
#include "frame/polar_cells.h"
#include "frame/sampling.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Colors of a Fairground\rCopyright=Tessaline "
    "effects\rOpt=PW\rHelp=ZDL2.HLP,2200\r"
    "Par1=S,Red X,0,255,35\rPar2=S,Red Y,0,255,21\rPar3=S,Green X,0,255,21\rPar4=S,Green "
    "Y,0,255,24\r"
    "Par5=S,Blue X,0,255,25\rPar6=S,Blue Y,0,255,31\r";

// Angular and radial spread of one channel.
struct Spread {
  int32_t angle, radius;
};
Spread spreads[3];  // red, green, blue
zdl::PolarCells<uint32_t> colours;  // of the cells met in this run

void StoreParams(const zdl::Params& p) {
  for (int c = 0; c < 3; ++c) spreads[c] = {p.Int(2 * c + 1), p.Int(2 * c + 2)};
}

// Where the four samples of a channel lie about (r, a).
struct Samples {
  size_t at[4];

  static Samples About(int32_t r, int32_t a, const Spread& spread, int32_t q) {
    return {{zdl::RayIndex(r + q, a + spread.angle), zdl::RayIndex(r - q, a - spread.angle),
             zdl::RayIndex(r + q, a - spread.angle), zdl::RayIndex(r - q, a + spread.angle)}};
  }
};

// The channel (shift 16, 8 or 0) averaged over its four samples.
int32_t Channel(const Samples& s, int shift) {
  const uint32_t* src = zdl::Record().src;
  const uint32_t average =
      zdl::AverageOfFour(src[s.at[0]], src[s.at[1]], src[s.at[2]], src[s.at[3]]);
  return static_cast<int32_t>((average >> shift) & 0xFF);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  int32_t reach[3];  // radial spread scaled from the 640 reference width by the height
  for (int c = 0; c < 3; ++c)
    reach[c] = static_cast<int32_t>(int64_t{spreads[c].radius} * record.height / 640);
  auto samplesAbout = [&](const zdl::Polar& at, int c) {
    return Samples::About(at.radius, at.angle, spreads[c], reach[c]);
  };
  zdl::ForEachPixelOfCell(
      colours,
      [&](const zdl::Polar& at) {
        std::array<size_t, 12> all;
        for (int c = 0; c < 3; ++c) {
          const Samples s = samplesAbout(at, c);
          std::copy(s.at, s.at + 4, all.begin() + 4 * c);
        }
        return all;
      },
      [&](const zdl::Polar& at) {
        return zdl::Pack(Channel(samplesAbout(at, 0), 16), Channel(samplesAbout(at, 1), 8),
                         Channel(samplesAbout(at, 2), 0));
      },
      [](uint32_t, uint32_t colour, const zdl::Polar&) { return colour; });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
