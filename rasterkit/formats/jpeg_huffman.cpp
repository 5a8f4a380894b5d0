// Canonical Huffman code assignment for decoding.
#include "jpeg_huffman.h"

#include <algorithm>
#include <cstring>

namespace rasterkit {

// Assigns consecutive codes of each length in symbol order, fills prefix look-ups for the short
// ones and records a limit and an offset per length for the canonical path. A second pass over the
// finished look-ups precomputes whole coefficients, so it must come last.
void JpegHuffmanTable::Build(const uint8_t counts[16], const uint8_t* symbolValues) {
  std::memset(lookup, 0, sizeof lookup);
  limit[0] = valueOffset[0] = 0;
  int32_t code = 0;
  int32_t index = 0;
  for (int length = 1; length <= 16; ++length) {
    const int32_t count = counts[length - 1];
    // Adding a code of this length gives its index in values. With counts 0, 2, 1, length 3 starts
    // at code 4 and index 2, so the offset is -2.
    valueOffset[length] = index - code;
    limit[length] = code + count;
    if (length <= kLookupBits) {
      // Codes at or above 1 << length cannot be read with length bits (over-full
      // counts of a corrupt table); they simply never match.
      const int32_t end = std::min(code + count, int32_t{1} << length);
      const int shift = kLookupBits - length;
      for (int32_t c = code; c < end; ++c) {
        const uint16_t entry = static_cast<uint16_t>(length << 8 | symbolValues[index + c - code]);
        // Every prefix beginning with the code gets its entry: code 2 of length 3 fills 128 to
        // 191.
        std::fill(lookup + (c << shift), lookup + ((c + 1) << shift), entry);
      }
    }
    index += count;
    code = (code + count) << 1;
  }
  std::memcpy(values, symbolValues, static_cast<size_t>(index));
  for (int32_t prefix = 0; prefix < (1 << kLookupBits); ++prefix) {
    const int length = lookup[prefix] >> 8, symbol = lookup[prefix] & 0xFF, size = symbol & 15;
    coefficients[prefix] = 0;
    if (length == 0 || size == 0 || length + size > kLookupBits) continue;
    const int32_t bits = prefix >> (kLookupBits - length - size) & ((1 << size) - 1);
    // Values with a leading 0-bit are negative: size 3 with bits 2 gives 2 - 8 + 1 = -5.
    const int32_t value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    coefficients[prefix] =
        static_cast<int32_t>(static_cast<uint32_t>(value) << 16) | (symbol >> 4) << 12 | size << 8 | (length + size);
  }
  defined = true;
}

}  // namespace rasterkit
