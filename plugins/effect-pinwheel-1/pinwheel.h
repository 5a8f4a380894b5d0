// What the three pinwheels share: their common parameters, the spoke wave about the
// image centre and the blend of two wave combinations that their colour rules are made of.
#pragma once

#include <cstdint>

#include "frame/numeric.h"
#include "frame/params.h"

namespace pinwheel {

// Spokes 1, Spokes 2, Twist 1, Twist 2, Color Transform and Color, in this order from
// parameter `first` on.
struct Settings {
  int32_t spokes1, spokes2, twist1, twist2, rules;
  int32_t colourR, colourG, colourB;

  static Settings Read(const zdl::Params& p, int first) {
    const uint32_t colour = static_cast<uint32_t>(p.Int(first + 5));
    return {p.Int(first),     p.Int(first + 1), p.Int(first + 2),   p.Int(first + 3),
            p.Int(first + 4), zdl::Red(colour), zdl::Green(colour), zdl::Blue(colour)};
  }
};

// Pinwheels I and II: a spoke wave 0..256 with `spokes` arms twisted by `twist` steps
// per pixel of radius.
inline int32_t SpokeWave(const zdl::Polar& at, int64_t spokes, int64_t twist) {
  return (zdl::Sin(spokes * (at.angle + twist * at.radius)) + 512) / 4;
}

// x weighted by (c - 64) / 128 against y.
constexpr int64_t Blend(int64_t x, int64_t y, int64_t c) { return y + ((x - y) * (c - 64)) / 128; }

// Bit n of the low byte of a colour-rule parameter.
constexpr bool Bit(int32_t flags, int n) { return ((flags & 0xFF) >> n) & 1; }

}  // namespace pinwheel
