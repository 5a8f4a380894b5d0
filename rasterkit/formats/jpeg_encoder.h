// Writing half of the JPEG format: encodes a Buffer as a JFIF file with 8-bit samples,
// baseline sequential with the standard Huffman tables or progressive with tables
// optimised per scan; colour as YCbCr 4:4:4, grey as one component.
#pragma once

#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// Writes image to stream with params' quality (clamped to 1..100), grey flag and
// interlaced flag (progressive). Returns false when the progress hook asked to stop; the
// output then ends without its end marker. Raises EInvalidImage, before writing
// anything, for an image without pixels or wider or higher than 65535 pixels.
bool JpegSaveStream(const Buffer& image, TStream* stream, const GFXSaveParams& params);

}  // namespace rasterkit
