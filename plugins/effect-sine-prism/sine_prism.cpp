// Sine Prism: each output channel averages one chosen channel of three copies of the
// image bounced along sine waves of the column and row.
#include <algorithm>
#include <cstdlib>

#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sine Prism\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL4.HLP,1000\r"
    "Par1=O,Color,6D50A9\rPar2=S,Red Bounce,-100,100,45\rPar3=S,Green Bounce,-100,100,-85\r"
    "Par4=S,Blue Bounce,-100,100,100\r";

// Per output channel (red, green, blue): the byte of the Color parameter that picks
// the source channel, and the bounce.
int32_t chooser[3], bounce[3];

constexpr int64_t kBounceDivisors[] = {1200, 1000, 800};

void StoreParams(const zdl::Params& p) {
  const uint32_t color = static_cast<uint32_t>(p.Int(1));
  chooser[0] = zdl::Red(color);
  chooser[1] = zdl::Green(color);
  chooser[2] = zdl::Blue(color);
  for (int k = 0; k < 3; ++k) bounce[k] = p.Int(2 + k);
}

// The source channel output channel k takes: a chooser up to 85 takes blue (with the
// rounding offset 11, 12 or 13), above 171 red, otherwise green.
struct Pick {
  int shift;
  int32_t rounding;
};

Pick PickOf(int k) {
  if (chooser[k] <= 85) return {0, 11 + k};
  return {chooser[k] > 171 ? 16 : 8, 0};
}

// The offsets (bounce[k] × sine) / divisor of the three samples of each output channel
// k for one sine value: across the row for the row's sine, down the column for the
// column's; `reach` is the largest of them either way.
struct Bounces {
  int32_t by[3][3];
  int32_t reach;
};

Bounces BouncesOf(int64_t sine) {
  Bounces b{{}, 0};
  for (int k = 0; k < 3; ++k) {
    for (int d = 0; d < 3; ++d) {
      b.by[k][d] = static_cast<int32_t>((bounce[k] * sine) / kBounceDivisors[d]);
      b.reach = std::max(b.reach, std::abs(b.by[k][d]));
    }
  }
  return b;
}

// One output pixel from the offsets of its row and column. Inside, every sample is
// known to fall within the image and is read without holding its coordinates.
template <bool Inside>
uint32_t Prism(int32_t x, int32_t y, uint32_t own, const Bounces& across, const Bounces& down,
               const Pick (&picks)[3]) {
  const EffectRecord& r = zdl::Record();
  int32_t out[3];
  for (int k = 0; k < 3; ++k) {
    const int shift = picks[k].shift;
    int32_t sum = 0;
    for (int d = 0; d < 3; ++d) {
      const int64_t sx = x + across.by[k][d], sy = y + down.by[k][d];
      const uint32_t sample =
          r.src[Inside ? static_cast<size_t>(sy * r.width + sx) : zdl::ClampedIndex(sx, sy)];
      sum += static_cast<int32_t>((sample >> shift) & 0xFF);
    }
    out[k] = (((sum + picks[k].rounding) >> 2) + static_cast<int32_t>((own >> shift) & 0xFF)) >> 1;
  }
  return zdl::Pack(out[0], out[1], out[2]);
}

void Render() {
  const zdl::Rows rows = zdl::ProcessedRows();
  if (rows.empty) return;
  const EffectRecord& r = zdl::Record();
  const Pick picks[3] = {PickOf(0), PickOf(1), PickOf(2)};
  // The column's sine repeats every 1024 columns: its offsets are worked out once per
  // table step rather than at every pixel.
  static constexpr int32_t kPeriod = 1024;
  Bounces down[kPeriod];
  int32_t downReach = 0;
  for (int32_t x = rows.left; x <= rows.right && x < rows.left + kPeriod; ++x) {
    down[x & (kPeriod - 1)] = BouncesOf(zdl::Sin(x));
    downReach = std::max(downReach, down[x & (kPeriod - 1)].reach);
  }
  int32_t acrossRow = -1;
  Bounces across{};
  // The columns of the row whose samples all fall inside the image; none when a row
  // offset reaches outside.
  int32_t innerLeft = 0, innerRight = -1;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t own) {
    if (y != acrossRow) {
      across = BouncesOf(zdl::Sin(y));
      acrossRow = y;
      const bool innerRow = y >= downReach && y < r.height - downReach;
      innerLeft = across.reach;
      innerRight = innerRow ? r.width - 1 - across.reach : -1;
    }
    const Bounces& column = down[x & (kPeriod - 1)];
    return x >= innerLeft && x <= innerRight ? Prism<true>(x, y, own, across, column, picks)
                                             : Prism<false>(x, y, own, across, column, picks);
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{.descriptor = kDescriptor, .params = StoreParams, .run = Render};
