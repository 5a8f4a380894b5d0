// What the four sine-blob fields share: their eight parameters and the colouring of a
// field value, which scales it by a gain per channel, adds the phase and folds.
#pragma once

#include <cstdint>

#include "frame/centre.h"
#include "frame/effect.h"
#include "frame/numeric.h"
#include "frame/rows.h"

namespace sine_blobs {

// The four frequencies of the field.
struct Controls {
  int64_t c1, c2, c3, c4;
};

inline Controls controls;
inline int32_t phase, gainR, gainG, gainB;

inline void StoreParams(const zdl::Params& p) {
  controls = {p.Int(1), p.Int(2), p.Int(3), p.Int(4)};
  phase = p.Int(5);
  gainR = p.Int(6);
  gainG = p.Int(7);
  gainB = p.Int(8);
}

// field(x, y, halfDiagonal) -> the member's integer field value.
template <typename FieldFn>
void Render(FieldFn field) {
  const int64_t halfDiagonal = zdl::HalfDiagonal();
  zdl::ForEachPixel([&](int32_t x, int32_t y, uint32_t) {
    const int64_t v = field(x, y, halfDiagonal);
    return zdl::Pack(zdl::Fold(phase + (v * gainR) / 16384), zdl::Fold(phase + (v * gainG) / 16384),
                     zdl::Fold(phase + (v * gainB) / 16384));
  });
}

}  // namespace sine_blobs
