// Measures about the image centre (width >> 1, height >> 1) and the half diagonal that
// effects scale them by; both use the whole image, whatever the processed rectangle.
#pragma once

#include <cmath>
#include <cstdint>

#include "frame/effect.h"
#include "frame/numeric.h"

namespace zdl {

// sqrt(dx² + dy²), unrounded, from the centre to (x, y).
inline double CentreDistance(int64_t x, int64_t y) {
  const EffectRecord& r = Record();
  const double dx = static_cast<double>(x - (r.width >> 1)),
               dy = static_cast<double>(y - (r.height >> 1));
  return std::sqrt(dx * dx + dy * dy);
}

// nearest(sqrt(width² + height²) × 0.5).
inline int32_t HalfDiagonal() {
  const EffectRecord& r = Record();
  const double w = r.width, h = r.height;
  return Nearest(std::sqrt(w * w + h * h) * 0.5);
}

}  // namespace zdl
