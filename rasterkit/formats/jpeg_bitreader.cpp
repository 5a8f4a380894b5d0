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

void JpegBitReader::RefillBytes() {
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

int JpegBitReader::LongCode(const JpegHuffmanTable& table, uint64_t bits) {
  const int32_t top = static_cast<int32_t>(bits >> 48);
  for (int length = JpegHuffmanTable::kLookupBits + 1; length <= 16; ++length) {
    const int32_t code = top >> (16 - length);
    if (code < table.limit[length]) return length << 8 | table.values[table.valueOffset[length] + code];
  }
  throw EInvalidImage();
}

// The bit state lives in locals here: kept in the members, every symbol would wait for
// the store and reload of the previous one.
bool JpegBitReader::DecodeAc(const JpegHuffmanTable& table, const uint8_t zigzag[64],
                             int16_t* coef) {
  uint64_t acc = acc_;
  int count = count_;
  bool any = false;
  const auto consume = [&](int n) {
    acc <<= n;
    count -= n;
    if (count < padding_) {
      count_ = count;
      OverrunMarker();
    }
  };
  for (int k = 1; k < 64; ++k) {
    if (count < 32) {
      acc_ = acc, count_ = count;
      Refill();
      acc = acc_, count = count_;
    }
    const int32_t whole = table.coefficients[acc >> (64 - JpegHuffmanTable::kLookupBits)];
    if (whole != 0) {
      acc <<= whole & 0xFF;
      count -= whole & 0xFF;
      k += whole >> 12 & 15;
      if (count < padding_ || k > 63) {
        // What the code and the value, taken one after the other, meet first.
        count_ = count;
        if (count + (whole >> 8 & 15) >= padding_ && k > 63) throw EInvalidImage();
        OverrunMarker();
      }
      coef[zigzag[k]] = static_cast<int16_t>(whole >> 16);
      any = true;
      continue;
    }
    int entry = table.lookup[acc >> (64 - JpegHuffmanTable::kLookupBits)];
    if (entry == 0) entry = LongCode(table, acc);
    consume(entry >> 8);
    const int run = entry >> 4 & 15, size = entry & 15;
    if (size != 0) {
      k += run;
      if (k > 63) throw EInvalidImage();
      const int32_t v = static_cast<int32_t>(acc >> (64 - size));
      consume(size);
      // EXTEND without a branch on the sign; never zero for a size of one or more.
      coef[zigzag[k]] = static_cast<int16_t>(
          v + (((v - (int32_t{1} << (size - 1))) >> 31) & (1 - (int32_t{1} << size))));
      any = true;
    } else if (run == 15) {
      k += 15;
    } else {
      break;
    }
  }
  acc_ = acc, count_ = count;
  return any;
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
