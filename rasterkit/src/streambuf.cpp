// Buffered reading in front of a stream for the format readers.
#include "rasterkit/streambuf.h"

#include <algorithm>
#include <cstring>

namespace rasterkit {

StreamBuf::StreamBuf(TStream* s, int size)
    : stream(s), capacity(std::max(size, 1)), buffer(new uint8_t[std::max(size, 1)]) {}

uint8_t StreamBuf::PreLoad() {
  filled = static_cast<int32_t>(stream->Read(buffer.get(), capacity));
  if (filled <= 0) {
    // Nothing more: an exact read reports the end of the data as the stream's error.
    filled = 0;
    stream->ReadBuffer(buffer.get(), 1);
    filled = 1;
  }
  position = 1;
  return buffer[0];
}

void StreamBuf::Skip(int64_t n) {
  if (n < 0) throw EReadError("Negative skip");
  while (n > filled - position) {
    n -= filled - position;
    position = filled;
    PreLoad();
    --n;
  }
  position += static_cast<int32_t>(n);
}

void StreamBuf::Read(void* dest, int64_t n) {
  if (n < 0) throw EReadError("Negative read");
  auto* d = static_cast<uint8_t*>(dest);
  while (n > 0) {
    if (position >= filled) {
      *d++ = PreLoad();
      --n;
      continue;
    }
    const int64_t take = std::min<int64_t>(n, filled - position);
    std::memcpy(d, buffer.get() + position, static_cast<size_t>(take));
    position += static_cast<int32_t>(take);
    d += take;
    n -= take;
  }
}

}  // namespace rasterkit
