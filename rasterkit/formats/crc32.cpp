// Table-driven CRC-32 (eight bytes per step) and blockwise Adler-32 (16 bytes per SSE2
// step where the target has it).
#include "crc32.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Adds n bytes (a multiple of 16, at most kAdlerBlock) to the sums without the modulo.
// Over 16-byte steps, s2 gains 16 * s1 per step plus the bytes weighted 16 down to 1.
void Adler32Steps(uint32_t& s1, uint32_t& s2, const uint8_t* bytes, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  __m128i sum = zero;       // the bytes so far (two 64-bit lanes)
  __m128i sumBefore = zero; // per step, the bytes of the steps before it, added up
  __m128i weighted = zero;  // the weighted bytes (four 32-bit lanes)
  s2 += s1 * static_cast<uint32_t>(n);
  for (size_t i = 0; i < n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    sumBefore = _mm_add_epi32(sumBefore, sum);
    sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLo));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHi));
  }
  auto total = [](__m128i x) {
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_add_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(x));
  };
  s1 += total(sum);
  s2 += 16 * total(sumBefore) + total(weighted);
}
#endif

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
#if defined(__SSE2__)
    const size_t whole = n & ~size_t{15};
    Adler32Steps(s1, s2, bytes, whole);
    bytes += whole;
    n -= whole;
#endif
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
