// Huffman tables of the JPEG encoder: canonical codes and optimal code lengths.
#include "jpeg_huffman_encode.h"

#include <cstring>

#include "code_length_limit.h"

namespace rasterkit {

void JpegHuffmanCodes::Build(const uint8_t counts[16], const uint8_t* values) {
  std::memset(size, 0, sizeof size);
  std::memset(code, 0, sizeof code);
  uint32_t next = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length, next <<= 1) {
    for (int i = 0; i < counts[length - 1]; ++i, ++index, ++next) {
      code[values[index]] = static_cast<uint16_t>(next);
      size[values[index]] = static_cast<uint8_t>(length);
    }
  }
}

void JpegBuildOptimalTable(const uint32_t freq[kJpegFrequencySlots], JpegHuffmanDefinition& table) {
  // A tree of kSlots leaves is at most kSlots - 1 deep.
  constexpr int kSlots = kJpegFrequencySlots, kReserved = kSlots - 1, kMaxLength = kSlots - 1;
  uint64_t weight[kSlots];
  int codeSize[kSlots];
  int others[kSlots];
  for (int s = 0; s < kSlots; ++s) {
    weight[s] = s == kReserved ? 1 : freq[s];
    codeSize[s] = 0;
    others[s] = -1;
  }

  // Merge the two lightest trees until one is left; each merge lengthens the codes of
  // every symbol in both by one. Scanning upwards with <= picks the higher symbol of equal
  // weights, and v1 is the lighter of the pair.
  for (;;) {
    int v1 = -1, v2 = -1;
    for (int s = 0; s < kSlots; ++s)
      if (weight[s] != 0 && (v1 < 0 || weight[s] <= weight[v1])) v1 = s;
    for (int s = 0; s < kSlots; ++s)
      if (weight[s] != 0 && s != v1 && (v2 < 0 || weight[s] <= weight[v2])) v2 = s;
    if (v2 < 0) break;
    weight[v1] += weight[v2];
    weight[v2] = 0;
    int s = v1;
    for (++codeSize[s]; others[s] >= 0; ++codeSize[s]) s = others[s];
    others[s] = v2;
    for (s = v2; s >= 0; s = others[s]) ++codeSize[s];
  }

  int bits[kMaxLength + 1] = {};
  for (int s = 0; s < kSlots; ++s)
    if (codeSize[s] != 0) ++bits[codeSize[s]];

  LimitCodeLengthCounts(bits, kMaxLength, 16);
  // Drop the reserved point: it holds one of the longest codes.
  int longest = 16;
  while (bits[longest] == 0) --longest;
  --bits[longest];

  for (int l = 1; l <= 16; ++l) table.counts[l - 1] = static_cast<uint8_t>(bits[l]);
  table.valueCount = 0;
  for (int length = 1; length <= kMaxLength; ++length)
    for (int s = 0; s < kReserved; ++s)
      if (codeSize[s] == length) table.values[table.valueCount++] = static_cast<uint8_t>(s);
}

}  // namespace rasterkit
