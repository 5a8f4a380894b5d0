// The stream base operations, the in-memory stream and the read-only stream over memory.
#include "rasterkit/stream.h"

#include <algorithm>
#include <cstring>

namespace rasterkit {

// Builds exact transfers and size queries on the basic Read, Write and Seek, and implements those
// for two memory streams. Size seeks to the end and back, so it needs a seekable stream. The
// buffer calls repeat partial transfers until all bytes are done and raise an error once no
// progress is made. Both memory streams let the position lie past the end, where reads return 0.
int64_t TStream::Size() {
  const int64_t pos = Position();
  const int64_t size = Seek(0, SeekOrigin::End);
  Seek(pos, SeekOrigin::Begin);
  return size;
}

void TStream::ReadBuffer(void* dest, int64_t n) {
  auto* d = static_cast<uint8_t*>(dest);
  while (n > 0) {
    const int64_t got = Read(d, n);
    if (got <= 0) throw EReadError();
    d += got;
    n -= got;
  }
}

void TStream::WriteBuffer(const void* src, int64_t n) {
  const auto* s = static_cast<const uint8_t*>(src);
  while (n > 0) {
    const int64_t put = Write(s, n);
    if (put <= 0) throw EWriteError();
    s += put;
    n -= put;
  }
}

TMemoryStream::TMemoryStream(const void* data, size_t size)
    : bytes_(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size) {}

// The count is cut to what is left, so with 10 bytes and position 8 a request for 5 returns 2.
int64_t TMemoryStream::Read(void* dest, int64_t n) {
  const int64_t avail = std::max<int64_t>(0, Size() - position_);
  n = std::clamp<int64_t>(n, 0, avail);
  if (n > 0) std::memcpy(dest, bytes_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* src, int64_t n) {
  if (n <= 0) return 0;
  const int64_t end = position_ + n;
  // Growing also fills any gap with zeros: 2 bytes written at position 10 of a 4-byte stream make
  // it 12 long, with bytes 4 to 9 zero.
  if (end > Size()) bytes_.resize(static_cast<size_t>(end));
  std::memcpy(bytes_.data() + position_, src, static_cast<size_t>(n));
  position_ = end;
  return n;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Begin     ? 0
                       : origin == SeekOrigin::Current ? position_
                                                       : Size();
  // Checked before the position changes, so a failed seek leaves it alone. From the end of 10
  // bytes, -10 reaches the start and -11 raises.
  if (offset < -base) throw EReadError("Seek before the start of the stream");
  position_ = base + offset;
  return position_;
}

int64_t TFixedMemoryStream::Read(void* dest, int64_t n) {
  n = std::clamp<int64_t>(n, 0, std::max<int64_t>(0, size_ - position_));
  if (n > 0) std::memcpy(dest, data_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// Taking no bytes makes WriteBuffer raise EWriteError for any positive count.
int64_t TFixedMemoryStream::Write(const void*, int64_t) { return 0; }

int64_t TFixedMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  const int64_t base = origin == SeekOrigin::Begin     ? 0
                       : origin == SeekOrigin::Current ? position_
                                                       : size_;
  if (offset < -base) throw EReadError("Seek before the start of the stream");
  // Far past the end reads nothing, as any position past the end does.
  position_ = offset > INT64_MAX - base ? INT64_MAX : base + offset;
  return position_;
}

}  // namespace rasterkit
