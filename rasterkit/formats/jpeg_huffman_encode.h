// Huffman tables of the JPEG encoder: the code and length of every symbol from a table's
// counts and values, and a table built for measured symbol frequencies (length-limited).
#pragma once

#include <cstdint>

namespace rasterkit {

// A Huffman table as a DHT segment carries it, with its values held in place.
struct JpegHuffmanDefinition {
  uint8_t counts[16];  // counts[l - 1] codes of length l
  uint8_t values[256];
  int valueCount;
};

// Per symbol: its code (in the low `size` bits) and its length; length 0 = no code.
struct JpegHuffmanCodes {
  uint16_t code[256];
  uint8_t size[256];

  // Canonical code assignment; counts must sum to at most 256.
  void Build(const uint8_t counts[16], const uint8_t* values);
};

// Symbol frequencies gathered by a statistics pass: entries 0..255 the symbols, entry 256
// the reserved code point that keeps any code from being all one-bits.
inline constexpr int kJpegFrequencySlots = 257;

// Builds the optimal table for freq (entry 256 is ignored and counted as 1) with code
// lengths of at most 16 bits. Of equal frequencies the higher symbol is merged first.
void JpegBuildOptimalTable(const uint32_t freq[kJpegFrequencySlots], JpegHuffmanDefinition& table);

}  // namespace rasterkit
