// Deflater: compresses bytes into dynamic-Huffman deflate blocks with a hash-chain and
// run-length match finder and lazy matching, handing the output to a sink.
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
  explicit Deflater(DeflateSink& sink);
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

  void Process(int64_t p, unsigned maxLength);
  unsigned FindRunMatch(int64_t p, unsigned run, unsigned maxLength, int64_t windowStart,
                        int64_t& distance);
  unsigned FindHashMatch(int64_t p, unsigned maxLength, int64_t windowStart, bool search,
                         int64_t& distance);
  uint8_t At(int64_t pos) const;
  void EmitLiteral(uint8_t b);
  void EmitMatch(unsigned length, unsigned distance);
  void WriteBlock(bool final);
  void PutBits(uint32_t value, unsigned n);
  void FlushOutput();

  DeflateSink& sink_;
  std::unique_ptr<Tables> t_;
  int64_t received_ = 0;
  int64_t processed_ = 0;
  unsigned pendingLength_ = 0;
  unsigned pendingDistance_ = 0;
  unsigned skip_ = 0;
  unsigned previousRunLess1_ = 0;
  size_t symbolsUsed_ = 0;
  uint64_t bitBuf_ = 0;
  unsigned bitCount_ = 0;
  size_t outUsed_ = 0;
  uint32_t adler_ = 1;
};

}  // namespace rasterkit
