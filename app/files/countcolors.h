// Counting the distinct 24-bit colours of an image in 64 KB of memory: the colour cube is
// walked in 32 slices by the low 5 bits of the blue byte, one bit set reused for each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {
class Buffer;
}

// Bytes of the bit set CountImageColors uses: one bit per colour of one slice.
inline constexpr size_t kColorSliceBytes = (size_t{1} << 24) / 32 / 8;

// Clears (2^21 >> shift) bytes of bitSet, then, for each of the count pixel words whose
// colour c (the low 24 bits) has c mod 2^shift equal to slice, tests and sets bit
// c >> shift. Returns how many bits were clear: the distinct colours of that slice.
// shift is 0..8.
int64_t CountColorsFastX(const uint32_t* pixels, uint8_t* bitSet, size_t count, uint8_t slice,
                         int shift);

// The number of distinct 24-bit colours of image (the flag byte does not count), for any
// buffer including views with a row stride; 0 for an empty buffer or when the bit set
// cannot be allocated.
int64_t CountImageColors(const rasterkit::Buffer& image);
