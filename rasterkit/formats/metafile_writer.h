// Writing side of the metafile formats: the image as one 24-bit bitmap drawn at (0, 0)
// of a placeable Windows metafile or an enhanced metafile at 96 pixels per inch.
#pragma once

#include "rasterkit/buffer.h"
#include "rasterkit/stream.h"

namespace rasterkit {

// Both raise EInvalidImage for an image the format cannot hold (no pixels; a Windows
// metafile also no side above 32767) and EWriteError when the stream fails.
void WriteWmf(const Buffer& image, TStream* stream);
void WriteEmf(const Buffer& image, TStream* stream);

}  // namespace rasterkit
