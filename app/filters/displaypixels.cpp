// Pixel maps into 24-bit chunks.
#include "filters/displaypixels.h"

#include <algorithm>
#include <vector>

// Checks the rectangle against the map's bounds, converts it to padded blue, green, red rows and
// hands these to draw in horizontal bands that fit the chunk limit. The bands share one buffer
// that is refilled each time, so draw must be done with the bits when it returns. An empty
// rectangle succeeds without drawing, while a row too wide for one chunk is an error.
PIOSErr DisplayPixels(const PSPixelMap* source, const PIVRect* srcRect, int32_t dstRow,
                      int32_t dstCol, void* platformContext,
                      const std::function<void(const DisplayChunk&)>& draw) {
  if (!source || !srcRect || !source->baseAddr) return piParamErr;
  if (source->colBytes < 3) return piNoErr;
  const PIVRect& r = *srcRect;
  const PIVRect& b = source->bounds;
  if (r.top < b.top || r.left < b.left || r.bottom > b.bottom || r.right > b.right)
    return piParamErr;
  if (r.top >= r.bottom || r.left >= r.right) return piNoErr;
  const int64_t width = int64_t(r.right) - r.left;
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16, which makes 2048 rows
  // per chunk.
  const int64_t rowBytes = (width * 3 + 3) & ~int64_t(3);
  if (rowBytes > kDisplayChunkBytes) return piParamErr;
  const int32_t chunkRows = int32_t(kDisplayChunkBytes / rowBytes);
  const int64_t planeBytes = source->planeBytes > 0 ? source->planeBytes : 1;
  std::vector<uint8_t> bits;
  for (int32_t top = r.top; top < r.bottom; top += chunkRows) {
    const int32_t rows = std::min<int32_t>(chunkRows, r.bottom - top);
    bits.assign(size_t(rowBytes) * rows, 0);
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* line = static_cast<const uint8_t*>(source->baseAddr) +
                            int64_t(top + y - b.top) * source->rowBytes +
                            (int64_t(r.left) - b.left) * source->colBytes;
      uint8_t* out = bits.data() + int64_t(y) * rowBytes;
      for (int64_t x = 0; x < width; ++x) {
        const uint8_t* pixel = line + x * source->colBytes;
        // planeBytes is the distance between one pixel's channels; reading the third channel first
        // turns red, green, blue around.
        out[3 * x] = pixel[2 * planeBytes];
        out[3 * x + 1] = pixel[planeBytes];
        out[3 * x + 2] = pixel[0];
      }
    }
    if (draw)
      draw({bits.data(), int32_t(width), rows, int32_t(rowBytes), dstRow + (top - r.top), dstCol,
            platformContext});
  }
  return piNoErr;
}
