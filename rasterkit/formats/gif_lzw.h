// GIF's variable-length LZW coder: the reader pulls pixel indices out of an image's data
// sub-blocks, the writer packs pixel indices into data sub-blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rasterkit/stream.h"
#include "rasterkit/streambuf.h"

namespace rasterkit {

// Decodes one image's pixel data, the stream positioned just after the minimum code size.
class GifLzwReader {
 public:
  // minCodeSize 2..8 (the caller has checked it).
  GifLzwReader(StreamBuf& in, int minCodeSize);

  // The next pixel index. EInvalidImage for an end code or a code the table does not
  // hold yet, a non-byte code after a clear code, or a sub-block terminator before the
  // end code; EReadError when the stream ends.
  uint8_t NextPixel() { return pending_ > 0 ? stack_[--pending_] : DecodeCode(); }

  // Passes over whatever is left of the data (codes, padding, further sub-blocks) up to
  // and including the empty sub-block that ends it.
  void SkipRest();

 private:
  static constexpr int kTableSize = 4096;
  static constexpr uint16_t kNone = 0xFFFF;

  uint8_t DecodeCode();
  int ReadCode();
  uint8_t NextDataByte();
  void Restart();

  StreamBuf& in_;
  int blockLeft_ = 0;  // unread bytes of the current sub-block
  uint32_t bits_ = 0;  // bit buffer, least significant bit first
  int bitCount_ = 0;
  int minCodeSize_;
  int clear_, end_;
  int codeSize_ = 0, limit_ = 0, nextFree_ = 0;
  int previous_ = kNone;  // kNone right after a clear code
  uint16_t prefix_[kTableSize];
  uint8_t suffix_[kTableSize];
  uint8_t stack_[kTableSize];  // a string's bytes, last byte at the bottom
  int pending_ = 0;
};

// Encodes one image's pixel data as data sub-blocks and their terminator.
class GifLzwWriter {
 public:
  // Writes the clear code that starts the data; minCodeSize 2..8.
  GifLzwWriter(TStream* out, int minCodeSize);

  // Pixels must be below 1 << minCodeSize (EInvalidImage otherwise).
  void AddPixels(const uint8_t* pixels, size_t n);
  void AddPixel(uint8_t pixel) { AddPixels(&pixel, 1); }
  // Writes the last code, the end code and the terminating empty sub-block.
  void Finish();

 private:
  static constexpr int kTableSize = 4096;
  // The strings in the table, found by hashing (prefix code, next pixel): a slot holds
  // prefix << 20 | pixel << 12 | code, or kEmpty.
  static constexpr int kHashBits = 13;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;

  int Find(int prefix, uint8_t pixel) const;
  void Enter(int prefix, uint8_t pixel, int code);
  void PutCode(int code);
  void Restart();
  void GrowIfFull();
  void FlushBlock();

  TStream* out_;
  uint8_t block_[256];  // length byte and up to 255 data bytes
  int blockUsed_ = 0;
  uint32_t bits_ = 0;
  int bitCount_ = 0;
  int minCodeSize_;
  int clear_;
  int codeSize_ = 0, limit_ = 0, nextFree_ = 0;
  int prefix_ = -1;  // the code of the string matched so far, -1 = none
  uint32_t slots_[1 << kHashBits];
};

}  // namespace rasterkit
