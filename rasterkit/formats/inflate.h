// Inflater: decodes deflate data (stored, fixed and dynamic blocks) pulled from a byte
// source, keeps the Adler-32 of everything it decodes and reads the zlib trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rasterkit {

// Where the Inflater's compressed bytes come from (the PNG reader joins IDAT chunks).
class InflateSource {
 public:
  virtual ~InflateSource() = default;
  // Copies at least one and at most `capacity` bytes into dest and returns the count;
  // 0 means the compressed data has ended.
  virtual size_t Fill(uint8_t* dest, size_t capacity) = 0;
};

// Every fault of the compressed data, including data that ends too early, raises
// EInvalidImage; errors of the source pass through.
class Inflater {
 public:
  explicit Inflater(InflateSource& source);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // The next decompressed byte; asking beyond the final block raises EInvalidImage.
  uint8_t ReadByte() {
    uint8_t b;
    Read(&b, 1);
    return b;
  }
  // Copies the next n decompressed bytes into dest.
  void Read(uint8_t* dest, size_t n);
  // Raw bytes before the deflate data (the zlib header), through the same byte source.
  uint8_t ReadHeaderByte();
  // Decodes (and drops) the rest of the data up to the final block's end, then reads the
  // big-endian Adler-32 that follows it; EInvalidImage unless it matches the data.
  void FinishAndCheckAdler();
  uint32_t Adler() const { return adler_; }

 private:
  struct HuffmanTable;
  enum class State { BlockHeader, Stored, Huffman, End };

  void Produce();
  void ReadBlockHeader();
  void ReadDynamicTables();
  void DecodeHuffman(size_t limit);
  bool DecodeFast(size_t& pos, size_t fastLimit);
  void CopyStored(size_t limit);
  uint32_t DecodeSymbol(const HuffmanTable& table);
  uint32_t Bits(unsigned n);
  void PullByte();
  void RefillFast();
  void FillInput();

  InflateSource& source_;
  std::unique_ptr<uint8_t[]> input_;
  size_t inPos_ = 0, inEnd_ = 0;
  uint64_t bitBuf_ = 0;
  unsigned bitCount_ = 0;

  State state_ = State::BlockHeader;
  bool finalBlock_ = false;
  uint32_t storedLeft_ = 0;
  std::unique_ptr<HuffmanTable> lengths_, distances_;

  // Decoded history: the last 32 KB stay in front of hpos_ for matches; [rpos_, hpos_)
  // is decoded but not yet handed out.
  std::unique_ptr<uint8_t[]> history_;
  size_t hpos_ = 0, rpos_ = 0;
  uint32_t adler_ = 1;
};

}  // namespace rasterkit
