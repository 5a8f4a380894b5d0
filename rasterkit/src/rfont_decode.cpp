// Version-2 glyph blocks: canonical prefix codes for the distances between set bits,
// then the row delta.
#include "rfont_decode.h"

#include <array>
#include <vector>

#include "rasterkit/stream.h"

namespace rasterkit {

namespace {

[[noreturn]] void Damaged(const char* what) {
  throw EFilerError(std::string("Damaged raster font: ") + what);
}

class SymbolReader {
 public:
  SymbolReader(const uint8_t* data, size_t n) : data_(data), n_(n) { ReadDescription(); }

  uint8_t Next() {
    if (raw_) {
      if (pos_ >= n_) Damaged("glyph data ends early");
      return data_[pos_++];
    }
    // Canonical decoding: codes of one length are consecutive, starting at `first`.
    uint64_t code = 0, first = 0;
    size_t index = 0;
    for (int length = 1; length <= maxLength_; ++length) {
      code |= Bit();
      const uint64_t count = counts_[length];
      if (code - first < count) return symbols_[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    Damaged("invalid code");  // unreachable for a complete code
  }

 private:
  uint8_t Byte() {
    if (pos_ >= n_) Damaged("code description ends early");
    return data_[pos_++];
  }

  // Lengths from L0 on, each with its count and symbols, until the code space is full.
  void ReadDescription() {
    const int l0 = Byte();
    if (l0 == 0) {
      raw_ = true;
      return;
    }
    uint64_t used = 0;  // codes taken, in units of the current length
    for (int length = l0;; ++length) {
      if (length > kMaxGlyphCodeLength) Damaged("code too long");
      const int count = Byte();
      for (int i = 0; i < count; ++i) symbols_.push_back(Byte());
      counts_[length] = static_cast<uint32_t>(count);
      used += static_cast<uint64_t>(count);
      const uint64_t space = uint64_t{1} << length;
      if (used > space) Damaged("code space overfull");
      if (used == space) {
        maxLength_ = length;
        break;
      }
      used <<= 1;
    }
    bitPos_ = pos_ * 8;
  }

  uint64_t Bit() {
    if (bitPos_ >= n_ * 8) Damaged("glyph data ends early");
    const uint64_t bit = (data_[bitPos_ >> 3] >> (7 - (bitPos_ & 7))) & 1;
    ++bitPos_;
    return bit;
  }

  const uint8_t* data_;
  size_t n_;
  size_t pos_ = 0;
  size_t bitPos_ = 0;
  bool raw_ = false;
  int maxLength_ = 0;
  std::array<uint32_t, kMaxGlyphCodeLength + 1> counts_{};
  std::vector<uint8_t> symbols_;
};

}  // namespace

void UnpackGlyphBlock(const uint8_t* data, size_t n, uint8_t* block, size_t blockSize,
                      size_t bytesPerRow) {
  if (blockSize == 0) return;
  SymbolReader reader(data, n);
  // Each symbol below 255 is the distance to the next set bit minus one; 255 skips 255
  // bits. The block is full when the next move would leave it.
  const uint64_t bits = uint64_t{blockSize} * 8;
  int64_t p = -1;
  for (;;) {
    const uint8_t s = reader.Next();
    const int step = s < 255 ? s + 1 : 255;
    if (static_cast<uint64_t>(p + step) >= bits) break;
    p += step;
    if (s < 255) block[p >> 3] |= static_cast<uint8_t>(1u << (p & 7));
  }
  // Each row was stored as its difference to the row above it.
  for (size_t i = bytesPerRow; i < blockSize; ++i) block[i] ^= block[i - bytesPerRow];
}

}  // namespace rasterkit
