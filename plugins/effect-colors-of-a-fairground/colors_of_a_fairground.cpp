// Colors of a Fairground: each channel averages four samples spread around the pixel
// in angle and radius, each channel with its own spread.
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

// Where the samples lie about a cell: four for each channel, red first.
using Samples = std::array<size_t, 12>;

// The channel (shift 16, 8 or 0) averaged over its four samples.
int32_t Channel(const size_t* at, int shift) {
  const uint32_t* src = zdl::Record().src;
  const uint32_t average = zdl::AverageOfFour(src[at[0]], src[at[1]], src[at[2]], src[at[3]]);
  return static_cast<int32_t>((average >> shift) & 0xFF);
}

void Render() {
  const EffectRecord& record = zdl::Record();
  int32_t reach[3];  // radial spread scaled from the 640 reference width by the height
  for (int c = 0; c < 3; ++c)
    reach[c] = static_cast<int32_t>(int64_t{spreads[c].radius} * record.height / 640);
  zdl::ForEachPixelOfCell(
      colours,
      [&](const zdl::Polar& at) {
        Samples samples;
        for (int c = 0; c < 3; ++c) {
          const int32_t r = at.radius, a = at.angle, q = reach[c], s = spreads[c].angle;
          size_t* four = &samples[static_cast<size_t>(4 * c)];
          four[0] = zdl::RayIndex(r + q, a + s);
          four[1] = zdl::RayIndex(r - q, a - s);
          four[2] = zdl::RayIndex(r + q, a - s);
          four[3] = zdl::RayIndex(r - q, a + s);
        }
        return samples;
      },
      [](const zdl::Polar&, const Samples& at) {
        return zdl::Pack(Channel(&at[0], 16), Channel(&at[4], 8), Channel(&at[8], 0));
      },
      [](uint32_t, uint32_t colour, const zdl::Polar&) { return colour; });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
