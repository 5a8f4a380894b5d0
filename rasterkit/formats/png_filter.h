// Choice of the PNG row filter for the writer: every filter type is tried on a row and the
// one leaving the smallest residuals is kept.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// Filters the n bytes of `raw` (with `above`, the previous raw row or zeros, and `bpp`
// bytes per pixel) with the filter type whose bytes, taken as signed values, have the
// smallest sum of magnitudes; ties keep the lower type. Rows are at most 2^25 bytes. Writes the
// type to out[0] and the filtered bytes to out[1..n]; returns the type.
uint8_t FilterRowAdaptive(const uint8_t* raw, const uint8_t* above, size_t n, int bpp,
                          uint8_t* out);

}  // namespace rasterkit
