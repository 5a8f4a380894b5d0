// Device-independent bitmaps: the decoder behind the BMP format, exported for the other
// places DIBs arrive from (clipboard, scanner, icon and video frames).
#pragma once

#include <cstdint>
#include <span>

#include "rasterkit/buffer.h"
#include "rasterkit/export.h"
#include "rasterkit/gfxfiles.h"

namespace RASTERKIT_API rasterkit {

// Decodes the pixel data that starts at the stream's position. `info` holds the DIB's
// header as it lies in memory: a 12-byte core header with 3-byte palette entries, or a
// Windows header of 40 bytes or more followed by the three bit-field masks (compression 3,
// unless the header itself holds them) and the 4-byte palette entries. Allocates image
// when it has no pixels, otherwise fills its overlap with the bitmap. Fills desc's
// palette receiver when both are given. False = stopped through the progress hook;
// unsupported or damaged headers raise EInvalidImage, data ending early EReadError.
bool BitmapFromStream(Buffer& image, std::span<const uint8_t> info, TStream* stream,
                      GFXFileDesc* desc);

}  // namespace rasterkit
