// X-Diffusion: each pixel moves toward a random sample right of and below it, at a
// distance whose square is spread evenly up to a limit.
#include <cmath>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/random_draws.h"
#include "frame/rows.h"
#include "frame/values.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=X-Diffusion\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL3.HLP,2800\r"
    "Par1=S,Distance,0,255,255\rPar2=S,Amount,0,255,255\r";

zdl::Values<int32_t, int32_t> values;
auto& [distance, amount] = values;
uint32_t randomState = 0;  // kept from run to run

// Rounded roots of the squares an offset can be drawn from, worked out once per run for
// pictures whose largest squared offset is at most kKnownRoots (up to some 46000 pixels
// across); larger ones root each draw.
constexpr int64_t kKnownRoots = 8192;

int32_t RoundedRoot(int64_t square) { return zdl::Nearest(std::sqrt(static_cast<double>(square))); }

void Render() {
  const int64_t largestSquare = (int64_t{zdl::HalfDiagonal()} / 4 - 1) * distance / 255 + 1;
  // Every draw is a square below largestSquare.
  const bool known = largestSquare <= kKnownRoots;
  int32_t roots[kKnownRoots];
  for (int64_t n = 0; known && n < largestSquare; ++n) roots[n] = RoundedRoot(n);
  zdl::RandomDraws random(randomState);
  // One random offset: the root of a random share of the largest squared offset.
  auto offset = [&] {
    const int64_t square = largestSquare * random.Next() >> 15;
    return known ? roots[square] : RoundedRoot(square);
  };
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    const int32_t ox = offset();
    const int32_t oy = offset();
    const uint32_t sample = zdl::SampleClamped(x + ox, y + oy);
    auto toward = [&](int32_t own, int32_t other) {
      return own + int64_t{amount} * (other - own) / 128;
    };
    return zdl::PackClamped(toward(zdl::Red(source), zdl::Red(sample)),
                            toward(zdl::Green(source), zdl::Green(sample)),
                            toward(zdl::Blue(source), zdl::Blue(sample)));
  });
}

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = zdl::Keep<kDescriptor, values>, .run = Render};
