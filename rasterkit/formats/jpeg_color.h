// Pixel output of the JPEG decoder, portable reference: YCbCr or grey samples of one row
// to 0x00RRGGBB pixel words, chroma repeated over 1 or 2 pixels.
#pragma once

#include <cstdint>

namespace rasterkit {

// The chroma weights of the conversion in fixed point, round(weight * 2^kJpegChromaBits):
// R = Y + 1.402 dCr, G = Y - 0.34414 dCb - 0.71414 dCr, B = Y + 1.772 dCb for the chroma
// differences d = sample - 128. Each channel's chroma part is rounded once, to nearest.
inline constexpr int kJpegChromaBits = 14;
inline constexpr int32_t kJpegCrToR = 22970, kJpegCbToG = 5638, kJpegCrToG = 11700,
                         kJpegCbToB = 29032;

// Pixel i takes y[i] and the chroma samples at i >> hShift.
void JpegYccRowPortable(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, int hShift,
                        int count, uint32_t* dst);
void JpegGreyRowPortable(const uint8_t* y, int count, uint32_t* dst);

}  // namespace rasterkit
