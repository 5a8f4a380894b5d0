// Deflater: compresses bytes into dynamic-Huffman deflate blocks, finding matches along
// hash chains with a bounded lazy search, and hands the output to a sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rasterkit {

// Receives the Deflater's output in pieces of up to 2048 bytes.
class DeflateSink {
 public:
  virtual ~DeflateSink() = default;
  virtual void Write(const uint8_t* data, size_t n) = 0;
};

class Deflater {
 public:
  // Filtered image rows are small residuals spread at random: short matches in them
  // cost more bits than the literals they replace, so kFilteredRows keeps only matches of
  // six bytes or more.
  enum class Content { kGeneral, kFilteredRows };

  explicit Deflater(DeflateSink& sink, Content content = Content::kGeneral);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void PutByte(uint8_t b) { Put(&b, 1); }
  void Put(const uint8_t* data, size_t n);
  // Compresses what is left, writes the final block and flushes the bits to whole bytes.
  void Finish();
  // Adler-32 of every byte put so far.
  uint32_t Adler() const { return adler_; }

 private:
  struct Tables;

  void Compress(bool finishing);
  void Slide();
  uint16_t Insert(int32_t pos);
  unsigned LongestMatch(int32_t candidate, unsigned previousLength);
  void EmitLiteral(uint8_t b);
  void EmitMatch(unsigned length, unsigned distance);
  void WriteBlock(bool final);
  void PutBits(uint32_t value, unsigned n);
  void FlushOutput();

  DeflateSink& sink_;
  std::unique_ptr<Tables> t_;
  unsigned shortestKept_;  // shorter matches are dropped
  // Positions are indices into the window buffer.
  int32_t current_ = 0;    // the position being decided
  int32_t lookahead_ = 0;  // bytes known from current_ on
  unsigned matchLength_ = 2;
  int32_t matchStart_ = 0;
  bool literalPending_ = false;  // the byte before current_ awaits the lazy decision
  size_t symbolsUsed_ = 0;
  uint64_t bitBuf_ = 0;
  unsigned bitCount_ = 0;
  size_t outUsed_ = 0;
  uint32_t adler_ = 1;
};

}  // namespace rasterkit
