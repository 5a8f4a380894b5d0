// Huffman decoding table of the JPEG decoder, built from the code-length counts and
// symbol values of a DHT segment or a standard table by the canonical code assignment.
#pragma once

#include <cstdint>

namespace rasterkit {

class JpegHuffmanTable {
 public:
  // Bits resolved by one look-up; longer codes take the canonical length-by-length path.
  static constexpr int kLookupBits = 9;

  bool defined = false;
  // Per look-up prefix: (code length << 8) | value, or 0 when the code is longer.
  uint16_t lookup[1 << kLookupBits];
  // Per look-up prefix holding a whole coefficient, code and value bits together, of a
  // non-zero size: value << 16 | run << 12 | size << 8 | bits of code and value; else 0.
  int32_t coefficients[1 << kLookupBits];
  // For the code lengths 1..16: the first code above the codes of that length, and the
  // value index minus the first code of that length.
  int32_t limit[17];
  int32_t valueOffset[17];
  uint8_t values[256];

  // counts[l - 1] codes of length l; the counts must sum to at most 256 values.
  void Build(const uint8_t counts[16], const uint8_t* symbolValues);
};

}  // namespace rasterkit
