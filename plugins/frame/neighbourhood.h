// The 3x3 neighbourhood of a source pixel (edge pixels repeated outside the image) and
// the sums the kernel effects build on it.
#pragma once

#include <cstdint>

#include "frame/numeric.h"
#include "frame/rows.h"

namespace zdl {

// Luminance of a pixel: (77 R + 151 G + 28 B) >> 8.
constexpr int32_t Luminance(uint32_t p) {
  return (77 * Red(p) + 151 * Green(p) + 28 * Blue(p)) >> 8;
}

struct Neighbourhood {
  uint32_t nw, n, ne, w, c, e, sw, s, se;

  static Neighbourhood At(int32_t x, int32_t y) {
    return {SampleClamped(x - 1, y - 1), SampleClamped(x, y - 1), SampleClamped(x + 1, y - 1),
            SampleClamped(x - 1, y),     SampleClamped(x, y),     SampleClamped(x + 1, y),
            SampleClamped(x - 1, y + 1), SampleClamped(x, y + 1), SampleClamped(x + 1, y + 1)};
  }

  // Red channels summed over all nine pixels (0..2295).
  int32_t RedBoxSum() const {
    return Red(nw) + Red(n) + Red(ne) + Red(w) + Red(c) + Red(e) + Red(sw) + Red(s) + Red(se);
  }

  // The emboss kernels on the red channel: vertical (0,2,0 / 0,0,0 / 0,-2,0) and
  // horizontal (0,0,0 / 2,0,-2 / 0,0,0).
  int32_t VerticalRelief() const { return 2 * Red(n) - 2 * Red(s); }
  int32_t HorizontalRelief() const { return 2 * Red(w) - 2 * Red(e); }
};

// A relief sum tilted by a highlight slider (-100..100): r + (-2 r h) / 255.
constexpr int32_t Highlighted(int32_t relief, int32_t highlight) {
  return relief + (-2 * relief * highlight) / 255;
}

}  // namespace zdl
