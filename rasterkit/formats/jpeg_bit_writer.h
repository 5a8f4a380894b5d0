// Bit writer of the JPEG encoder: bit strings into bytes, most significant bit first,
// with a zero byte stuffed after every FF byte of coded data.
#pragma once

#include <cstdint>
#include <cstring>

namespace rasterkit {

// A plain value, so that a hot loop can hold a copy in registers and put it back after.
// The accumulator's low 64 - free bits are the bits not yet written, the latest lowest;
// whole 64-bit words go to out, which must have room for 16 more bytes per word.
struct JpegBitWriter {
  uint64_t accumulator = 0;
  int free = 64;
  uint8_t* out = nullptr;

  // n bits (n <= 32) of a value that has no bits above them.
  void Emit(uint64_t value, int n) {
    if (n < free) {
      free -= n;
      accumulator = accumulator << n | value;
      return;
    }
    // free < n <= 32 here, so the shift is defined; the bits of value already written
    // leave the accumulator's top as the next ones come in.
    const int rest = n - free;
    PutWord(accumulator << free | value >> rest);
    accumulator = value;
    free = 64 - rest;
  }

  // Pads the bits held to a whole byte with 1-bits and writes them.
  void Flush() {
    const int padding = free % 8;
    Emit((uint64_t{1} << padding) - 1, padding);
    for (; free < 64; free += 8) PutByte(static_cast<uint8_t>(accumulator >> (56 - free)));
    accumulator = 0;
  }

 private:
  void PutWord(uint64_t word) {
    // The word holds an FF byte exactly when its complement holds a zero byte.
    const uint64_t inverted = ~word;
    if (((inverted - 0x0101010101010101u) & ~inverted & 0x8080808080808080u) == 0) {
      const uint64_t bigEndian = __builtin_bswap64(word);
      std::memcpy(out, &bigEndian, 8);
      out += 8;
      return;
    }
    for (int shift = 56; shift >= 0; shift -= 8) PutByte(static_cast<uint8_t>(word >> shift));
  }
  void PutByte(uint8_t byte) {
    *out++ = byte;
    if (byte == 0xFF) *out++ = 0;
  }
};

}  // namespace rasterkit
