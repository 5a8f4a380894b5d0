// Colour quantisation: builds a palette of at most N colours from a true-colour image
// (variance-minimising box split) and maps pixels to their nearest palette entry,
// optionally with error diffusion.
#pragma once

#include <cstdint>

#include "rasterkit/buffer.h"
#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

// Key values shared by both operations:
//   kNoKey           every pixel takes part;
//   below 0x1000000  a colour: its pixels stay out of the palette, entry 0 is kept for it
//                    and they map to index 0;
//   other values     a flag mask: only pixels with one of its bits take part, the others
//                    map to index 0.
inline constexpr uint32_t kNoKey = 0xFFFFFFFF;

// Writes at most count (1..256) RGB entries into palette, zero-fills the rest of the
// count entries and returns the number of entries made (the key entry included; at
// least 1). scratch, when it is contiguous and large enough, serves as the work area.
int CreatePalette(Buffer& image, uint8_t* palette, int count, uint32_t key, Buffer* scratch);

// Maps every pixel to the nearest of the count entries (ties to the lower index). With
// out given, one index byte per pixel is written, rows outStride bytes apart; otherwise
// each pixel's colour bytes are replaced by its entry's colour (flag byte kept).
void Quantize(Buffer& image, const uint8_t* palette, int count, uint32_t key, bool dither,
              uint8_t* out, int outStride);

// The index of the entry nearest to colour (low 24 bits); the first of equal distances;
// 0 when count is 0.
uint8_t Quantize(uint32_t colour, const uint8_t* palette, int count);

}  // namespace rasterkit
