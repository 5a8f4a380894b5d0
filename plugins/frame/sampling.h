// Clamped source samples for the effects that displace pixels: along a ray from the
// image centre, and the channel average of four samples.
#pragma once

#include <cstdint>

#include "frame/numeric.h"
#include "frame/rows.h"

namespace zdl {

// The source at (cx + ((radius × cos) >> 9), cy + ((radius × sin) >> 9)) about the centre
// (width >> 1, height >> 1), held inside the image; a negative radius points the other way.
inline uint32_t SampleOnRay(int64_t radius, int64_t angle) {
    const EffectRecord& r = Record();
    return SampleClamped((r.width >> 1) + ((radius * Cos(angle)) >> 9), (r.height >> 1) + ((radius * Sin(angle)) >> 9));
}

// Each channel of the four pixels summed and shifted right by 2.
constexpr uint32_t AverageOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return Pack((Red(a) + Red(b) + Red(c) + Red(d)) >> 2, (Green(a) + Green(b) + Green(c) + Green(d)) >> 2,
                (Blue(a) + Blue(b) + Blue(c) + Blue(d)) >> 2);
}

}  // namespace zdl
