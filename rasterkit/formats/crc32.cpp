// Table-driven CRC-32 (eight bytes per step) and blockwise Adler-32.
#include "crc32.h"

#include <array>

namespace rasterkit {

namespace {

// tables[k][b]: the CRC contribution of byte b followed by k zero bytes.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[0][b] = c;
  }
  for (int k = 1; k < 8; ++k)
    for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
  return t;
}

constexpr CrcTables kCrc = MakeCrcTables();

constexpr uint32_t kAdlerBase = 65521;
// Largest byte count whose sums cannot overflow 32 bits before the modulo.
constexpr size_t kAdlerBlock = 5552;

}  // namespace

uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t length) {
  uint32_t c = ~crc;
  for (; length >= 8; length -= 8, bytes += 8) {
    uint32_t lo =
        c ^ (bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^
        kCrc[4][lo >> 24] ^ kCrc[3][bytes[4]] ^ kCrc[2][bytes[5]] ^ kCrc[1][bytes[6]] ^
        kCrc[0][bytes[7]];
  }
  while (length-- > 0) c = kCrc[0][(c ^ *bytes++) & 0xFF] ^ (c >> 8);
  return ~c;
}

uint32_t Adler32Update(uint32_t adler, const uint8_t* bytes, size_t length) {
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  while (length > 0) {
    size_t n = length < kAdlerBlock ? length : kAdlerBlock;
    length -= n;
    for (; n >= 4; n -= 4, bytes += 4) {
      s1 += bytes[0];
      s2 += s1;
      s1 += bytes[1];
      s2 += s1;
      s1 += bytes[2];
      s2 += s1;
      s1 += bytes[3];
      s2 += s1;
    }
    while (n-- > 0) {
      s1 += *bytes++;
      s2 += s1;
    }
    s1 %= kAdlerBase;
    s2 %= kAdlerBase;
  }
  return s2 << 16 | s1;
}

}  // namespace rasterkit
