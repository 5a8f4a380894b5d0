// Entropy-coded segment reader. Bytes are taken only when bits are needed; a marker or
// the end of the data found while filling ahead is not an error until its padding bits
// are actually used.
#include "jpeg_bitreader.h"

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

void JpegBitReader::Reset() {
  acc_ = 0;
  count_ = 0;
  padding_ = 0;
  marker_ = 0;
}

int JpegBitReader::FetchSlow() {
  try {
    return in_.PreLoad();
  } catch (const EReadError&) {
    return -1;
  }
}

int JpegBitReader::AfterFF() {
  int b = Fetch();
  while (b == 0xFF) b = Fetch();
  return b;
}

void JpegBitReader::Refill() {
  while (count_ <= 56) {
    int byte = 0;
    if (marker_ == 0) {
      byte = Fetch();
      if (byte == 0xFF) {
        const int next = AfterFF();
        if (next != 0) marker_ = next;
      } else if (byte < 0) {
        marker_ = -1;
      }
    }
    if (marker_ != 0) {
      byte = 0;
      padding_ += 8;
    }
    acc_ |= static_cast<uint64_t>(byte) << (56 - count_);
    count_ += 8;
  }
}

void JpegBitReader::OverrunMarker() const {
  if (marker_ < 0) throw EReadError();
  throw EInvalidImage();
}

int JpegBitReader::DecodeLong(const JpegHuffmanTable& table) {
  const int32_t bits = static_cast<int32_t>(acc_ >> 48);
  for (int length = JpegHuffmanTable::kLookupBits + 1; length <= 16; ++length) {
    const int32_t code = bits >> (16 - length);
    if (code < table.limit[length]) {
      Consume(length);
      return table.values[table.valueOffset[length] + code];
    }
  }
  throw EInvalidImage();
}

void JpegBitReader::Restart(int number) {
  if (count_ - padding_ >= 8) throw EInvalidImage();
  int marker = marker_;
  if (marker == 0) {
    const int byte = Fetch();
    if (byte < 0) throw EReadError();
    if (byte != 0xFF) throw EInvalidImage();
    marker = AfterFF();
  }
  if (marker < 0) throw EReadError();
  if (marker != 0xD0 + number) throw EInvalidImage();
  Reset();
}

int JpegBitReader::NextMarker() {
  int marker = marker_;
  while (marker == 0) {
    int byte = Fetch();
    if (byte == 0xFF) marker = AfterFF();
    if (byte < 0) marker = -1;
  }
  Reset();
  if (marker < 0) throw EReadError();
  return marker;
}

}  // namespace rasterkit
