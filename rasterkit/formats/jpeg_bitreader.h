// Entropy-coded segment reader of the JPEG decoder: bits, Huffman symbols and received
// values from the byte stuffed data of a scan, stopping at the marker that ends it.
#pragma once

#include <cstdint>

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
    const uint16_t entry = table.lookup[acc_ >> (64 - JpegHuffmanTable::kLookupBits)];
    if (entry != 0) {
      Consume(entry >> 8);
      return entry & 0xFF;
    }
    return DecodeLong(table);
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
    const int32_t v = Receive(size);
    return v < (int32_t{1} << (size - 1)) ? v - (int32_t{1} << size) + 1 : v;
  }
  int Bit() { return Receive(1); }

  // Ends a restart interval: the data must end here (only the fill bits of the last byte
  // remain) and the marker RSTn must follow, else EInvalidImage.
  void Restart(int number);
  // Skips to the first marker after the scan data and returns its code (the byte after
  // FF); the bits still held are dropped.
  int NextMarker();

 private:
  void Refill();
  int DecodeLong(const JpegHuffmanTable& table);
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
