// Plain reference arithmetic for transcriptions of pattern effects, written from the
// numeric rules rather than from the frame: rounding, the host's tables, colour bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "support/transcription.h"

namespace zdltest::reference {

using i64 = int64_t;

// Nearest integer, ties to even (the default rounding mode); NaN counts as 0.
inline i64 Round(double v) { return std::isnan(v) ? 0 : i64(std::nearbyint(v)); }
inline i64 S(i64 i) { return Case::SinTable(i); }
inline i64 C(i64 i) { return Case::CosTable(i); }
inline i64 Byte(i64 colour, int shift) { return (colour >> shift) & 255; }
inline uint32_t Rgb(i64 r, i64 g, i64 b) {
    auto c = [](i64 v) { return uint32_t(std::clamp<i64>(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}
// Half the diagonal of the whole image, rounded.
inline i64 HalfDiagonal(const Case& c) {
    const double w = c.width(), h = c.height();
    return Round(std::sqrt(w * w + h * h) * 0.5);
}

}  // namespace zdltest::reference
