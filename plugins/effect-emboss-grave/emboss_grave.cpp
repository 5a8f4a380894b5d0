// Emboss Grave: a relief lit by a sine of the tilted edge sums, deepened by the edge
// strength.
#include <cmath>
#include <cstdlib>

#include "frame/clamped_rows.h"
#include "frame/effect.h"
#include "frame/known_values.h"
#include "frame/neighbourhood.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Emboss Grave\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL2.HLP,800\r"
    "Par1=S,Amount,0,255,255\rPar2=S,Up-Down Hilite,-100,100,40\rPar3=S,Left-Right "
    "Hilite,-100,100,0\r";

zdl::Values<int32_t, int32_t, int32_t> values;
auto& [amount, upDown, leftRight] = values;

// Both lengths depend on small integers alone: the edge length on |v|, |h| <= 510 (the
// relief of 0..255 values), the channel's on z <= nearest(1020 √2) and the value.
zdl::KnownValues<511, 511> knownEdges;
zdl::KnownValues<1444, 256> knownLengths;

// What a run derives from the parameters alone, as tables over the small integers the
// pixels bring: the tilt of each relief value (-510..510) and the amount's share of each
// channel sum.
struct Tilts {
  static constexpr int32_t kReliefs = 1021, kSums = 2048, kLowestSum = -1024;
  int32_t vertical[kReliefs], horizontal[kReliefs];  // Highlighted(relief, slider)
  int32_t share[kSums];                              // amount × sum / 255

  Tilts() {
    for (int32_t r = -510; r <= 510; ++r) {
      vertical[r + 510] = zdl::Highlighted(r, upDown);
      horizontal[r + 510] = zdl::Highlighted(r, leftRight);
    }
    for (int32_t i = 0; i < kSums; ++i) share[i] = amount * (i + kLowestSum) / 255;
  }

  // The sum stays within -465..330 (the sine term within ±270, the length difference
  // within -255..0): the table answers, anything else is divided.
  int32_t Share(int32_t sum) const {
    const int32_t i = sum - kLowestSum;
    return i >= 0 && i < kSums ? share[i] : amount * sum / 255;
  }
};

// The square roots behind the known values: out of line, so that the pixel loop keeps
// its registers for the common case of a value already known.
[[gnu::noinline]] int32_t EdgeLength(int32_t v, int32_t h) {
  const double legV = std::abs(2 * v), legH = std::abs(2 * h);
  return zdl::Nearest(std::sqrt(legV * legV + legH * legH));
}
[[gnu::noinline]] int32_t ChannelLength(int32_t z, int32_t v) {
  return zdl::Nearest(std::sqrt(double(z) * z + double(v) * v));
}

// Inline in the pixel loop, whose registers are saved already, rather than saving them
// again for each channel around the rare call that computes a length.
[[gnu::always_inline]] inline int32_t Channel(const Tilts& tilts, int32_t v, int32_t z, int32_t s) {
  const int32_t w = knownLengths.Get(z, v, [=] { return ChannelLength(z, v); });
  return zdl::Clamp255(v + tilts.Share((((v + 15) * s) >> 9) + std::abs(z - w) - v + 60));
}

void Render() {
  const Tilts tilts;
  const uint32_t *above = nullptr, *row = nullptr, *below = nullptr;  // rows y - 1, y, y + 1
  int32_t rowsOf = -1;
  const int64_t width = zdl::Record().width;
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    if (y != rowsOf) {
      above = zdl::ClampedRow(y - 1);
      row = zdl::ClampedRow(y);
      below = zdl::ClampedRow(y + 1);
      rowsOf = y;
    }
    // The relief sums of the neighbourhood (Neighbourhood's VerticalRelief and
    // HorizontalRelief) on the rows already at hand.
    const int32_t v = 2 * zdl::Red(above[x]) - 2 * zdl::Red(below[x]),
                  h = 2 * zdl::Red(row[zdl::Held(x - 1, width)]) -
                      2 * zdl::Red(row[zdl::Held(x + 1, width)]);
    const int32_t z = knownEdges.Get(std::abs(v), std::abs(h), [=] { return EdgeLength(v, h); });
    const int32_t s = zdl::Sin(tilts.vertical[v + 510] + tilts.horizontal[h + 510]);
    return zdl::Pack(Channel(tilts, zdl::Red(source), z, s),
                     Channel(tilts, zdl::Green(source), z, s),
                     Channel(tilts, zdl::Blue(source), z, s));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
