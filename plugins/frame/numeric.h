// The numeric idioms every effect is built from: rounding, channel clamping and
// folding, pixel packing, the table trigonometry, polar coordinates and the random
// generator. Integer division in C++ truncates toward zero and a right shift of a
// negative value is arithmetic (rounds toward minus infinity), as the effects need,
// so those are written as plain / and >>.
#pragma once

#include <cstdint>

#include "frame/effect.h"

namespace zdl {

// Nearest integer, ties to the even one. NaN gives 0; values beyond the int32 range
// give its end. Inline, without libm calls and without a branch on the fraction: the
// pixel loops round several values per pixel, with fractions no predictor can guess.
// Inside the range, v + 1.5 × 2^52 lies where doubles are the (even-spaced) integers, so
// the addition itself rounds v to the nearest integer, ties to even, and the
// subtraction is exact.
inline int32_t Nearest(double v) {
  if (v != v) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  constexpr double kShift = 6755399441055744.0;
  return static_cast<int32_t>((v + kShift) - kShift);
}

constexpr int32_t Clamp255(int64_t v) {
  return v < 0 ? 0 : v > 255 ? 255 : static_cast<int32_t>(v);
}

// Values 256 to 511 run back down from 255 to 0, like a reflection at the top.
constexpr int32_t Fold(int64_t v) {
  if (v & 256) v = 511 - (v & 511);
  return static_cast<int32_t>(v & 255);
}

constexpr int32_t Red(uint32_t p) { return static_cast<int32_t>((p >> 16) & 0xFF); }
constexpr int32_t Green(uint32_t p) { return static_cast<int32_t>((p >> 8) & 0xFF); }
constexpr int32_t Blue(uint32_t p) { return static_cast<int32_t>(p & 0xFF); }

// (r << 16) | (g << 8) | b as 32-bit words: with channels outside 0..255 the bits spill
// into the neighbouring channels, which some effects rely on.
constexpr uint32_t Pack(int64_t r, int64_t g, int64_t b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

constexpr uint32_t PackClamped(int64_t r, int64_t g, int64_t b) {
  return Pack(Clamp255(r), Clamp255(g), Clamp255(b));
}

// p mod q (sign of p), or 0 when q is 0: moduli derived from the image size reach 0 on
// images a pixel or two wide, and there the pattern simply does not move pixels.
constexpr int64_t RemainderOrZero(int64_t p, int64_t q) { return q == 0 ? 0 : p % q; }

// Table trigonometry, 1024 steps per turn, amplitude 512, from the record's tables.
inline int32_t Sin(int64_t angle) { return Record().sin_table[angle & 1023]; }
inline int32_t Cos(int64_t angle) { return Record().cos_table[angle & 1023]; }

// Polar coordinates of an offset from the image centre: radius = nearest(|d|), angle =
// nearest(atan2(dy, dx) * 512 / pi) in table steps (-512..512), 0 at the centre itself.
struct Polar {
  int32_t radius;
  int32_t angle;
};
Polar ToPolar(int64_t dx, int64_t dy);

// The linear congruential generator: 0..32767. Its state is 0 when the library is
// loaded and carries over from run to run.
int32_t Random();
void SeedRandom(uint32_t state);

}  // namespace zdl
