// StreamBuf: buffered byte reader that format readers put in front of a TStream, with an
// inline single-byte fetch for tight decoding loops.
#pragma once

#include <cstdint>
#include <memory>

#include "rasterkit/export.h"
#include "rasterkit/stream.h"

namespace RASTERKIT_API rasterkit {

class StreamBuf {
 public:
  StreamBuf(TStream* stream, int size);
  virtual ~StreamBuf() = default;
  StreamBuf(const StreamBuf&) = delete;
  StreamBuf& operator=(const StreamBuf&) = delete;

  // The next byte; refills when the buffer is used up (EReadError at the end of data).
  uint8_t GetByte() { return position < filled ? buffer[position++] : PreLoad(); }

  // Refills from the stream and returns the first new byte (position is then 1).
  uint8_t PreLoad();
  // Advances n bytes (n >= 0; a negative count raises EReadError).
  void Skip(int64_t n);
  // Copies n bytes (EReadError when the data ends first).
  void Read(void* dest, int64_t n);

  TStream* stream;
  int32_t capacity;
  int32_t filled = 0;    // valid bytes in buffer
  int32_t position = 0;  // next byte in buffer
  std::unique_ptr<uint8_t[]> buffer;
};

}  // namespace rasterkit
