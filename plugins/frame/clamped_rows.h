// Clamped coordinates and source rows, for pixel loops that look a row up once for the
// whole row instead of for every sample on it.
#pragma once

#include <cstdint>

#include "frame/effect.h"

namespace zdl {

// v held to 0..size-1.
constexpr int64_t Held(int64_t v, int64_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }

// The source row y, held to 0..height-1.
inline const uint32_t* ClampedRow(int64_t y) {
  const EffectRecord& r = Record();
  return r.src + Held(y, r.height) * int64_t{r.width};
}

}  // namespace zdl
