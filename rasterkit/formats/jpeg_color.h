// Pixel output of the JPEG decoder, portable reference: YCbCr or grey samples of one row
// to 0x00RRGGBB pixel words, chroma repeated over 1 or 2 pixels.
#pragma once

#include <cstdint>

namespace rasterkit {

// Pixel i takes y[i] and the chroma samples at i >> hShift.
void JpegYccRowPortable(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int hShift,
                        int count, uint32_t* dst);
void JpegGreyRowPortable(const uint8_t* y, int count, uint32_t* dst);

}  // namespace rasterkit
