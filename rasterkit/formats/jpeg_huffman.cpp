// Canonical Huffman code assignment for decoding.
#include "jpeg_huffman.h"

#include <algorithm>
#include <cstring>

namespace rasterkit {

void JpegHuffmanTable::Build(const uint8_t counts[16], const uint8_t* symbolValues) {
  std::memset(lookup, 0, sizeof lookup);
  limit[0] = valueOffset[0] = 0;
  int32_t code = 0;
  int32_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    const int32_t count = counts[length - 1];
    valueOffset[length] = index - code;
    limit[length] = code + count;
    if (length <= kLookupBits) {
      // Codes at or above 1 << length cannot be read with length bits (over-full
      // counts of a corrupt table); they simply never match.
      const int32_t end = std::min(code + count, int32_t{1} << length);
      const int shift = kLookupBits - length;
      for (int32_t c = code; c < end; ++c) {
        const uint16_t entry = static_cast<uint16_t>(length << 8 | symbolValues[index + c - code]);
        std::fill(lookup + (c << shift), lookup + ((c + 1) << shift), entry);
      }
    }
    index += count;
    code = (code + count) << 1;
  }
  std::memcpy(values, symbolValues, static_cast<size_t>(index));
  defined = true;
}

}  // namespace rasterkit
