// Pixel-layout converters. Each row routine is one forward loop that reads a whole source
// unit before it writes, so rows can be widened in place.
#include "rasterkit/colconv.h"

#include <bit>

namespace rasterkit {

static_assert(std::endian::native == std::endian::little,
              "32-bit layouts are read as little-endian words");

namespace {

// Repeats the nibble, so 0xA becomes 0xAA and 0xF becomes 0xFF.
constexpr uint32_t Widen4(uint32_t c) { return c * 17; }
// The top three bits fill the gap below, so 0x1F reaches 0xFF and 0x10 becomes 0x84.
constexpr uint32_t Widen5(uint32_t c) { return c << 3 | c >> 2; }

constexpr uint32_t FromBGR12(uint32_t v) {
  return Widen4(v & 0xF) << 16 | Widen4(v >> 4 & 0xF) << 8 | Widen4(v >> 8 & 0xF);
}

constexpr uint32_t FromRGB15(uint32_t v) {
  return Widen5(v >> 10 & 0x1F) << 16 | Widen5(v >> 5 & 0x1F) << 8 | Widen5(v & 0x1F);
}

// Below 0x4000 the value is a 12-bit colour, and the result has a zero top byte. From 0x4000 on,
// the high byte less 0x40 goes to bits 16-23, the low seven bits go to bits 8-14, and bit 7
// selects the marker in the top byte: 0x4185 becomes 0x20010500.
constexpr uint32_t FromPIX12(uint32_t v) {
  if (v < 0x4000) return FromBGR12(v & 0xFFF);
  return ((v >> 8 & 0xFF) - 0x40) << 16 | (v & 0x7F) << 8 | (v & 0x80 ? 0x20000000u : 0x10000000u);
}

// Bytes in memory order b0, b1, b2 as the pixel word 0x00 b0 b1 b2 / 0x00 b2 b1 b0.
inline uint32_t FirstByteRed(const uint8_t* s) {
  return uint32_t{s[0]} << 16 | uint32_t{s[1]} << 8 | s[2];
}
inline uint32_t FirstByteBlue(const uint8_t* s) {
  return uint32_t{s[2]} << 16 | uint32_t{s[1]} << 8 | s[0];
}

// One bit-field channel of a table entry, ready for the per-pixel loop.
struct Field {
  // rotation is a left rotation that brings the channel's highest bit to the top of its result
  // byte; byte masks that result byte.
  uint32_t mask, rotation, byte;
  int s1, s2, s3;  // shifts that repeat the channel's bits until its byte is full

  // Unpacks an entry laid out as by RGB16PrepareMask: mask in bits 0-15, rotation in bits 16-23,
  // width in bits 24-31. An entry of 0 gives a channel that is always 0.
  Field(uint32_t entry, int channel) {
    mask = entry & 0xFFFF;
    rotation = (entry >> 16 & 0xFF) & 31;
    byte = 0xFFu << (16 - 8 * channel);
    const int width = static_cast<int>(entry >> 24);
    // Capped at 31 because shifting a 32-bit word by 32 or more is undefined; a 16-bit channel
    // would otherwise ask for 64.
    s1 = width < 31 ? width : 31;
    s2 = 2 * width < 31 ? 2 * width : 31;
    s3 = 4 * width < 31 ? 4 * width : 31;
  }
  uint32_t operator()(uint32_t v) const {
    // Masking with byte drops the low bits of a channel wider than eight bits. Each shift below
    // then doubles the filled part: a set one-bit channel in the blue byte goes 0x80, 0xC0, 0xF0,
    // 0xFF.
    uint32_t t = std::rotl(v & mask, static_cast<int>(rotation)) & byte;
    t |= t >> s1;
    t |= t >> s2;
    t |= t >> s3;
    return t & byte;
  }
};

}  // namespace

uint32_t BSwap(uint32_t x) { return x >> 24 | (x >> 8 & 0xFF00) | (x << 8 & 0xFF0000) | x << 24; }

uint32_t BGR24RGB32(uint32_t v) { return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF); }

// All three bytes are read before the first write, so source and target may be the same row.
void BGR24RGB24s(const uint8_t* source, uint8_t* target, int n) {
  for (int i = 0; i < n; ++i, source += 3, target += 3) {
    const uint8_t r = source[0], g = source[1], b = source[2];
    target[0] = b;
    target[1] = g;
    target[2] = r;
  }
}

// To widen in place, the source must sit at the end of the target row. With n = 4 it fills bytes 4
// to 15 of 16, and each write ends before the next unread pixel.
void BGR24RGB32s(const uint8_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i, source += 3) target[i] = FirstByteRed(source);
}

void RGB24RGB32s(const uint8_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i, source += 3) target[i] = FirstByteBlue(source);
}

void BGR32RGB32s(const uint32_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = BGR24RGB32(source[i]);
}

void RGB32RGB32s(const uint32_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = source[i] & 0xFFFFFF;
}

// Unlike BGR32RGB32s, this keeps the top byte.
void XBGR32RGB32s(const uint32_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = Colconv::XBGR32RGB32(source[i]);
}

// Writes advance three bytes for every four read, so a row can be narrowed in place from the same
// start.
void RGB32RGB24s(const uint32_t* source, uint8_t* target, int n) {
  for (int i = 0; i < n; ++i, target += 3) {
    const uint32_t p = source[i];
    target[0] = static_cast<uint8_t>(p);
    target[1] = static_cast<uint8_t>(p >> 8);
    target[2] = static_cast<uint8_t>(p >> 16);
  }
}

void RGB32BGR24s(const uint32_t* source, uint8_t* target, int n) {
  for (int i = 0; i < n; ++i, target += 3) {
    const uint32_t p = source[i];
    target[0] = static_cast<uint8_t>(p >> 16);
    target[1] = static_cast<uint8_t>(p >> 8);
    target[2] = static_cast<uint8_t>(p);
  }
}

namespace Colconv {

uint32_t BGR12RGB32(uint32_t v) { return FromBGR12(v & 0xFFF); }
uint32_t PIX12RGB32(uint32_t v) { return FromPIX12(v); }
uint32_t RGB15RGB32(uint32_t v) { return FromRGB15(v); }
uint32_t BGR32RGB32(uint32_t v) { return BGR24RGB32(v); }
uint32_t RGB32RGB32(uint32_t v) { return v & 0xFFFFFF; }
uint32_t XBGR32RGB32(uint32_t v) { return (v & 0xFF00FF00u) | (v & 0xFF) << 16 | (v >> 16 & 0xFF); }

void Movsd(const uint32_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = source[i];
}

void BGR12RGB32s(const uint16_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = FromBGR12(source[i] & 0xFFFu);
}

void PIX12RGB32s(const uint16_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = FromPIX12(source[i]);
}

void RGB15RGB32s(const uint16_t* source, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i) {
    const uint32_t v = source[i];
    // Bit 15 survives as bit 24, so 0x8000 gives 0x01000000; the single-pixel RGB15RGB32 drops it.
    target[i] = FromRGB15(v) | (v & 0x8000) << 9;
  }
}

// Turns red, green and blue masks into the entries RGB16RGB32s expects. Only the low 16 bits of a
// mask count, and its set bits are taken as one contiguous run. Masks 0xF800, 0x07E0 and 0x001F
// give 0x0508F800, 0x060507E0 and 0x0503001F.
void RGB16PrepareMask(const uint32_t masks[3], uint32_t table[3]) {
  static constexpr int kTopBit[3] = {23, 15, 7};
  for (int c = 0; c < 3; ++c) {
    const uint32_t mask = masks[c] & 0xFFFF;
    if (mask == 0) {
      table[c] = 0;  // absent channel
      continue;
    }
    const int high = 31 - std::countl_zero(mask), low = std::countr_zero(mask);
    // A negative distance wraps: a blue mask of 0xF800 gives -8, stored as 0xF8, which Field
    // reduces to a left rotation by 24, the same as 8 to the right.
    const auto rotation = static_cast<uint32_t>(kTopBit[c] - high) & 0xFF;
    table[c] = mask | rotation << 16 | static_cast<uint32_t>(high - low + 1) << 24;
  }
}

void RGB16RGB32s(const uint16_t* source, uint32_t* target, int n, const uint32_t table[3]) {
  const Field red(table[0], 0), green(table[1], 1), blue(table[2], 2);
  for (int i = 0; i < n; ++i) {
    const uint32_t v = source[i];
    target[i] = red(v) | green(v) | blue(v);
  }
}

// The table needs an entry for every byte value that occurs in source.
void LUTsd(const uint8_t* source, uint32_t* target, int n, const uint32_t* table) {
  for (int i = 0; i < n; ++i) target[i] = table[source[i]];
}

void RGB32(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint32_t* target, int n) {
  for (int i = 0; i < n; ++i)
    target[i] = uint32_t{red[i]} << 16 | uint32_t{green[i]} << 8 | blue[i];
}

namespace {

// Value i of a row packed with `bits` bits per value, most significant first.
template <int bits>
inline uint32_t Packed(const uint8_t* source, int i) {
  constexpr int perByte = 8 / bits;
  // For 4-bit values the shift is 4 for even i and 0 for odd i.
  const int shift = 8 - bits * (i % perByte + 1);
  return source[i / perByte] >> shift & ((1u << bits) - 1);
}

// Packs n values, `bits` bits each, most significant first; a last partial byte is
// left-aligned. value(i) gives the i-th value (already within `bits` bits).
template <int bits, class Value>
inline void Pack(uint8_t* target, int n, Value value) {
  constexpr int perByte = 8 / bits;
  for (int i = 0; i < n; i += perByte) {
    uint32_t out = 0;
    // value is not called past n, so the source is not read beyond its end; zeros fill the rest.
    // The bits 1, 0, 1 with n = 3 give 0xA0.
    for (int k = 0; k < perByte; ++k) out = out << bits | (i + k < n ? value(i + k) : 0);
    target[i / perByte] = static_cast<uint8_t>(out);
  }
}

}  // namespace

void SetBitsb(const uint8_t* source, uint8_t* target, int n, uint8_t mask) {
  // Subtracting the bit from 0 gives all ones or zero, which selects mask without a branch. The
  // result is ORed in, so bits already set in target stay, and several calls with different masks
  // can build up one value.
  for (int i = 0; i < n; ++i) target[i] |= static_cast<uint8_t>(mask & (0u - Packed<1>(source, i)));
}

void SetBitsd(const uint8_t* source, uint32_t* target, int n, uint32_t mask) {
  for (int i = 0; i < n; ++i) target[i] |= mask & (0u - Packed<1>(source, i));
}

void SetHBytes(const uint8_t* source, uint8_t* target, int n) {
  for (int i = 0; i < n; ++i) target[i] = static_cast<uint8_t>(Packed<4>(source, i));
}

void SetQBytes(const uint8_t* source, uint8_t* target, int n) {
  // The byte 0xE4 unpacks to 3, 2, 1, 0. Target bytes are overwritten here, not ORed as in
  // SetBitsb.
  for (int i = 0; i < n; ++i) target[i] = static_cast<uint8_t>(Packed<2>(source, i));
}

void GetBitsb(const uint8_t* source, uint8_t* target, int n, uint8_t mask) {
  // With several bits in mask, one match is enough to give a 1.
  Pack<1>(target, n, [&](int i) { return (source[i] & mask) != 0 ? 1u : 0u; });
}

void GetBitsd(const uint32_t* source, uint8_t* target, int n, uint32_t mask) {
  Pack<1>(target, n, [&](int i) { return (source[i] & mask) != 0 ? 1u : 0u; });
}

void GetHBytes(const uint8_t* source, uint8_t* target, int n) {
  // The mask keeps high source bits out of the neighbouring value: 0x1A and 0x05 pack to 0xA5.
  Pack<4>(target, n, [&](int i) { return source[i] & 0xFu; });
}

void GetQBytes(const uint8_t* source, uint8_t* target, int n) {
  Pack<2>(target, n, [&](int i) { return source[i] & 0x3u; });
}

}  // namespace Colconv

}  // namespace rasterkit
