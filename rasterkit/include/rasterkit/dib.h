// Device-independent bitmaps handed over in one memory block (scanner images, clipboard
// data): the length of their colour table and the checked layout of the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

// Colour-table entries of the DIB whose header starts `header`: for a 12-byte core header
// 2^bits below 32 bits, else 0; for other headers the colours-used field when not 0,
// otherwise 2^bits below 32 bits, else 0. A count above 256 is reported as 0. A block too
// short for the fields it reads gives 0.
int DibColorCount(std::span<const uint8_t> header);

// Where the parts of a DIB block lie: the header block BitmapFromStream takes (header,
// bit-field masks and colour table) and the pixel bits after it.
struct DibLayout {
  std::span<const uint8_t> header;
  std::span<const uint8_t> bits;
};

// Checks a DIB block against its real size before anything is decoded from it, all
// arithmetic in 64 bits: a core header or one of 40 bytes or more that fits the block;
// width and height (either sign: negative heights are top-down) within the library's
// image limits; the masks of a 40-byte bit-field header, a colour table of DibColorCount
// entries (3-byte entries after a core header) and the pixel bits inside the block. The
// bits are the header's image size, or when that is 0 the padded rows times the height.
// A colours-used count above 256, which DibColorCount cannot report, is refused rather than
// its table read as pixels. Raises EInvalidImage for anything else.
DibLayout ValidateDib(std::span<const uint8_t> block);

}  // namespace rasterkit
