// Packed device-independent bitmaps (header, masks, colour table and bits in one block),
// as metafile records, icon entries and video streams carry them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rasterkit/buffer.h"

namespace rasterkit {

// Bytes of the header, bit-field masks and colour table at the start of a packed DIB:
// the header block BitmapFromStream takes; the bits follow it. EInvalidImage when the
// block does not hold a DIB header or its colour table runs past `packed`.
size_t PackedDibHeaderSize(std::span<const uint8_t> packed);

// Pixels the DIB header declares (width x height), which its decoding walks whatever
// its bits hold; 0 for a block too short to say.
int64_t DibArea(std::span<const uint8_t> header);

// Decodes a DIB given as its header block and its bits into a new image, pixel words
// without flag bytes. EInvalidImage or EReadError for damaged data.
Buffer DecodeDib(std::span<const uint8_t> header, std::span<const uint8_t> bits);

}  // namespace rasterkit
