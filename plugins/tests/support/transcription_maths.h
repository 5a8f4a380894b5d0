// Arithmetic that transcriptions share, written with std:: maths only: channels,
// clamped packing, ties-to-even rounding and measures about the image centre.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "support/transcription.h"

namespace zdltest {

// Channel n of a pixel or colour: 0 red, 1 green, 2 blue.
inline int64_t Chan(uint32_t p, int n) { return (p >> (16 - 8 * n)) & 255; }

// 0x00RRGGBB with each channel clamped to 0..255.
inline uint32_t Rgb(int64_t r, int64_t g, int64_t b) {
  auto c = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); };
  return c(r) << 16 | c(g) << 8 | c(b);
}
inline uint32_t Rgb(const int64_t (&v)[3]) { return Rgb(v[0], v[1], v[2]); }

// Nearest integer, ties to even (the default floating mode); NaN counts as 0.
inline int64_t Round(double v) { return std::isnan(v) ? 0 : int64_t(std::nearbyint(v)); }

// Offsets from the centre (width / 2, height / 2), the unrounded distance, the angle in
// 1024 steps per turn (0 at the centre) and the half diagonal, rounded.
inline int64_t Dx(const Case& c, int x) { return x - c.width() / 2; }
inline int64_t Dy(const Case& c, int y) { return y - c.height() / 2; }
inline double Dist(const Case& c, int x, int y) {
  return std::hypot(double(Dx(c, x)), double(Dy(c, y)));
}
inline int64_t Angle(const Case& c, int x, int y) {
  if (Dx(c, x) == 0 && Dy(c, y) == 0) return 0;
  return Round(std::atan2(double(Dy(c, y)), double(Dx(c, x))) * 512.0 / std::numbers::pi);
}
inline int64_t HalfDiag(const Case& c) {
  const double w = c.width(), h = c.height();
  return Round(std::sqrt(w * w + h * h) * 0.5);
}

}  // namespace zdltest
