// Variable-length LZW as GIF stores it: codes of 3 to 12 bits packed least significant
// bit first into sub-blocks of at most 255 bytes, a clear code that resets the table and
// an end code after the last pixel.
#include "gif_lzw.h"

#include <algorithm>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {
constexpr int kMaxCodeSize = 12;
}

// ---------------------------------------------------------------------------------------
// Reader

GifLzwReader::GifLzwReader(StreamBuf& in, int minCodeSize)
    : in_(in), minCodeSize_(minCodeSize), clear_(1 << minCodeSize), end_(clear_ + 1) {
  for (int i = 0; i < clear_; ++i) {
    prefix_[i] = kNone;
    suffix_[i] = static_cast<uint8_t>(i);
  }
  Restart();
}

void GifLzwReader::Restart() {
  codeSize_ = minCodeSize_ + 1;
  limit_ = 1 << codeSize_;
  nextFree_ = clear_ + 2;
  previous_ = kNone;
}

uint8_t GifLzwReader::NextDataByte() {
  if (blockLeft_ == 0) {
    blockLeft_ = in_.GetByte();
    if (blockLeft_ == 0) throw EInvalidImage();  // the data ended before the end code
  }
  --blockLeft_;
  return in_.GetByte();
}

int GifLzwReader::ReadCode() {
  while (bitCount_ < codeSize_) {
    bits_ |= static_cast<uint32_t>(NextDataByte()) << bitCount_;
    bitCount_ += 8;
  }
  const int code = static_cast<int>(bits_ & ((1u << codeSize_) - 1));
  bits_ >>= codeSize_;
  bitCount_ -= codeSize_;
  return code;
}

uint8_t GifLzwReader::DecodeCode() {
  int code = ReadCode();
  while (code == clear_) {
    Restart();
    code = ReadCode();
  }
  if (previous_ == kNone) {
    // The table holds single bytes only: anything else cannot be decoded.
    if (code >= clear_) throw EInvalidImage();
    previous_ = code;
    return static_cast<uint8_t>(code);
  }
  if (code == end_ || code > nextFree_) throw EInvalidImage();

  // Push the string's bytes last to first; a code not in the table yet (the encoder's
  // newest entry) is the previous string followed by its own first byte.
  int walk = code;
  if (code == nextFree_) {
    stack_[pending_++] = 0;  // placeholder for the first byte, known after the walk
    walk = previous_;
  }
  while (walk >= clear_) {
    stack_[pending_++] = suffix_[walk];
    walk = prefix_[walk];
  }
  const uint8_t first = static_cast<uint8_t>(walk);
  if (code == nextFree_) stack_[0] = first;

  if (nextFree_ < kTableSize) {
    prefix_[nextFree_] = static_cast<uint16_t>(previous_);
    suffix_[nextFree_] = first;
    ++nextFree_;
    if (nextFree_ == limit_ && codeSize_ < kMaxCodeSize) {
      ++codeSize_;
      limit_ <<= 1;
    }
  }
  previous_ = code;
  return first;
}

void GifLzwReader::SkipRest() {
  if (blockLeft_ > 0) in_.Skip(blockLeft_);
  blockLeft_ = 0;
  while (const uint8_t size = in_.GetByte()) in_.Skip(size);
}

// ---------------------------------------------------------------------------------------
// Writer

GifLzwWriter::GifLzwWriter(TStream* out, int minCodeSize)
    : out_(out), minCodeSize_(minCodeSize), clear_(1 << minCodeSize) {
  Restart();
  PutCode(clear_);
}

void GifLzwWriter::Restart() {
  codeSize_ = minCodeSize_ + 1;
  limit_ = 1 << codeSize_;
  nextFree_ = clear_ + 2;
  std::fill_n(slots_, 1 << kHashBits, kEmpty);
}

void GifLzwWriter::GrowIfFull() {
  if (nextFree_ == limit_ && codeSize_ < kMaxCodeSize) {
    ++codeSize_;
    limit_ <<= 1;
  }
}

namespace {
inline uint32_t SlotOf(uint32_t key, int bits) { return key * 0x9E3779B1u >> (32 - bits); }
}  // namespace

// The code of the string `prefix` followed by `pixel`, or -1. The table holds at most
// 4096 of the 8192 slots, so a free slot always ends the probe.
inline int GifLzwWriter::Find(int prefix, uint8_t pixel) const {
  const uint32_t key = static_cast<uint32_t>(prefix) << 8 | pixel;
  constexpr uint32_t kMask = (1u << kHashBits) - 1;
  for (uint32_t slot = SlotOf(key, kHashBits);; slot = (slot + 1) & kMask) {
    const uint32_t entry = slots_[slot];
    if (entry == kEmpty) return -1;
    if (entry >> 12 == key) return static_cast<int>(entry & 0xFFF);
  }
}

inline void GifLzwWriter::Enter(int prefix, uint8_t pixel, int code) {
  const uint32_t key = static_cast<uint32_t>(prefix) << 8 | pixel;
  constexpr uint32_t kMask = (1u << kHashBits) - 1;
  uint32_t slot = SlotOf(key, kHashBits);
  while (slots_[slot] != kEmpty) slot = (slot + 1) & kMask;
  slots_[slot] = key << 12 | static_cast<uint32_t>(code);
}

void GifLzwWriter::AddPixels(const uint8_t* pixels, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t pixel = pixels[i];
    if (pixel >= clear_) throw EInvalidImage();
    if (prefix_ < 0) {
      prefix_ = pixel;
      continue;
    }
    const int extended = Find(prefix_, pixel);
    if (extended >= 0) {
      prefix_ = extended;
      continue;
    }
    PutCode(prefix_);
    if (nextFree_ == kTableSize) {
      // The decoder's table is full too: start over rather than emit codes it cannot grow.
      PutCode(clear_);
      Restart();
    } else {
      GrowIfFull();
      Enter(prefix_, pixel, nextFree_++);
    }
    prefix_ = pixel;
  }
}

void GifLzwWriter::Finish() {
  if (prefix_ >= 0) {
    PutCode(prefix_);
    // The decoder adds an entry for this code and may widen its codes before the end code.
    GrowIfFull();
  }
  PutCode(clear_ + 1);
  if (bitCount_ > 0) {
    block_[1 + blockUsed_++] = static_cast<uint8_t>(bits_);
    bits_ = 0;
    bitCount_ = 0;
  }
  if (blockUsed_ > 0) FlushBlock();
  const uint8_t terminator = 0;
  out_->WriteBuffer(&terminator, 1);
}

void GifLzwWriter::PutCode(int code) {
  bits_ |= static_cast<uint32_t>(code) << bitCount_;
  bitCount_ += codeSize_;
  while (bitCount_ >= 8) {
    block_[1 + blockUsed_++] = static_cast<uint8_t>(bits_);
    bits_ >>= 8;
    bitCount_ -= 8;
    if (blockUsed_ == 255) FlushBlock();
  }
}

void GifLzwWriter::FlushBlock() {
  block_[0] = static_cast<uint8_t>(blockUsed_);
  out_->WriteBuffer(block_, blockUsed_ + 1);
  blockUsed_ = 0;
}

}  // namespace rasterkit
