// Entropy-coded segment reader of the JPEG decoder: bits, Huffman symbols and received
// values from the byte stuffed data of a scan, stopping at the marker that ends it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "jpeg_huffman.h"
#include "rasterkit/streambuf.h"

namespace rasterkit {

class JpegBitReader {
 public:
  explicit JpegBitReader(StreamBuf& in) : in_(in) {}

  // Forgets every bit and any marker met; the next bit comes from the stream.
  void Reset();

  // The next Huffman symbol; EInvalidImage when no code of 16 bits or less matches.
  int Decode(const JpegHuffmanTable& table) {
    if (count_ < 16) Refill();
    return DecodeHeld(table);
  }
  // RECEIVE: the next `size` bits (1..16) as an unsigned value.
  int32_t Receive(int size) {
    if (count_ < size) Refill();
    const int32_t v = static_cast<int32_t>(acc_ >> (64 - size));
    Consume(size);
    return v;
  }
  // EXTEND(RECEIVE(size)): the signed value of a coefficient of `size` bits (1..16).
  int32_t ReceiveExtend(int size) {
    if (count_ < size) Refill();
    return ExtendHeld(size);
  }
  int Bit() { return Receive(1); }

  // The AC coefficients of a block of a sequential scan, each stored at coef[zigzag[k]]
  // for its zigzag index k (coef zeroed before); returns whether any was stored.
  // EInvalidImage when a run passes the block's end.
  bool DecodeAc(const JpegHuffmanTable& table, const uint8_t zigzag[64], int16_t* coef);

  // Ends a restart interval: the data must end here (only the fill bits of the last byte
  // remain) and the marker RSTn must follow, else EInvalidImage.
  void Restart(int number);
  // Skips to the first marker after the scan data and returns its code (the byte after
  // FF); the bits still held are dropped.
  int NextMarker();

 private:
  // Fills acc_ to at least 57 bits (zero bits past a marker or the end of the data).
  void Refill() {
    if (marker_ == 0 && in_.filled - in_.position >= 8 && RefillWhole()) return;
    RefillBytes();
  }
  // Takes whole bytes straight from the buffer when the next eight hold no FF; false
  // when they do.
  bool RefillWhole() {
    uint64_t next;
    std::memcpy(&next, in_.buffer.get() + in_.position, sizeof next);
    if constexpr (std::endian::native == std::endian::little) next = __builtin_bswap64(next);
    // A byte of ~next is zero where next holds an FF.
    const uint64_t inverse = ~next;
    if (((inverse - 0x0101010101010101u) & ~inverse & 0x8080808080808080u) != 0) return false;
    const int bytes = (64 - count_) >> 3;
    const int spare = (64 - count_) & 7;  // low bits of acc_ that stay empty
    acc_ |= (next >> count_) & (~uint64_t{0} << spare);
    in_.position += bytes;
    count_ += bytes * 8;
    return true;
  }
  void RefillBytes();
  // Decode and ExtendHeld with the bits already held (16 and size at least).
  int DecodeHeld(const JpegHuffmanTable& table) {
    const uint16_t entry = table.lookup[acc_ >> (64 - JpegHuffmanTable::kLookupBits)];
    if (entry != 0) {
      Consume(entry >> 8);
      return entry & 0xFF;
    }
    return DecodeLong(table);
  }
  int32_t ExtendHeld(int size) {
    const int32_t v = static_cast<int32_t>(acc_ >> (64 - size));
    Consume(size);
    return v < (int32_t{1} << (size - 1)) ? v - (int32_t{1} << size) + 1 : v;
  }
  int DecodeLong(const JpegHuffmanTable& table) {
    const int entry = LongCode(table, acc_);
    Consume(entry >> 8);
    return entry & 0xFF;
  }
  // (length << 8) | value of the code longer than the look-up's at the top of bits.
  static int LongCode(const JpegHuffmanTable& table, uint64_t bits);
  void Consume(int n) {
    acc_ <<= n;
    count_ -= n;
    if (count_ < padding_) OverrunMarker();
  }
  [[noreturn]] void OverrunMarker() const;
  // The next stream byte, or -1 at the end of the data.
  int Fetch() { return in_.position < in_.filled ? in_.buffer[in_.position++] : FetchSlow(); }
  int FetchSlow();
  // The marker code after an FF (fill bytes FF skipped), 0 for a stuffed FF 00, -1 at
  // the end of the data.
  int AfterFF();

  StreamBuf& in_;
  uint64_t acc_ = 0;  // bits not yet used, from the top
  int count_ = 0;     // bits held in acc_
  int padding_ = 0;   // of those, zero bits added after a marker or the end of the data
  int marker_ = 0;    // the marker that ended the data (-1: the end of the stream), or 0
};

}  // namespace rasterkit
