// The packed glyph block of version-2 raster-font files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// Longest code the packed block may use.
inline constexpr int kMaxGlyphCodeLength = 32;

// Unpacks data[0..n) (code description, bit stream) into block, which holds blockSize
// zero bytes, and undoes the row delta of bytesPerRow. Reads nothing outside data; raises
// EFilerError for a code description that does not fill the code space exactly, a code
// longer than kMaxGlyphCodeLength or a bit stream that ends before the block is full.
void UnpackGlyphBlock(const uint8_t* data, size_t n, uint8_t* block, size_t blockSize,
                      size_t bytesPerRow);

}  // namespace rasterkit
