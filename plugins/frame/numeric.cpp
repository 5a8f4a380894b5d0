// Polar coordinates and the random generator.
#include "frame/numeric.h"

#include <cmath>
#include <numbers>

#include "frame/effect.h"

namespace zdl {

Polar ToPolar(int64_t dx, int64_t dy) {
  if (dx == 0 && dy == 0) return {0, 0};
  const double x = static_cast<double>(dx), y = static_cast<double>(dy);
  // For (-3, 0) this gives radius 3 and angle 512; just below that axis the angle rounds to -512,
  // the same direction.
  return {Nearest(std::sqrt(x * x + y * y)), Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi)};
}

namespace {
uint32_t randomState = 0;
}

int32_t Random() {
  // Unsigned wraparound supplies the modulus 2^32; from state 0 the first draw is 12345 >> 16 = 0.
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

void SeedRandom(uint32_t state) { randomState = state; }

}  // namespace zdl
