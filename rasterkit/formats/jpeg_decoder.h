// Reading half of the JPEG format: recognises JPEG streams and decodes the Huffman-coded
// 8-bit sequential and progressive files (grey, or YCbCr 4:4:4, 4:2:2, 4:2:0) into a
// Buffer.
#pragma once

#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// 1 = a JPEG this decoder reads, -1 = a JPEG it does not read (or whose frame header it
// does not find; always -1 for a JPEG when desc is null), 0 = not a JPEG. Fills desc
// (size, colour, depth, image count) when given; leaves the stream where it was.
int JpegTestStream(TStream* stream, GFXFileDesc* desc);

// Decodes the stream into image: allocated to the frame's size when it is empty,
// otherwise written where the two overlap. Sets desc->interlaced for a progressive file
// when desc is given. Returns false when the progress hook asked to stop (after a
// partial sequential image; a progressive or multi-scan image then stays black).
// Raises EInvalidImage for damaged or unsupported data, EReadError when the data ends
// early; the pixels decoded until then stay in the image.
bool JpegLoadStream(Buffer& image, TStream* stream, GFXFileDesc* desc);

}  // namespace rasterkit
