// Chunks of RIFF files (four-character code, little-endian size, data padded to an even
// length), read within the bounds of the list that holds them.
#pragma once

#include <cstdint>

#include "rasterkit/stream.h"

namespace rasterkit {

constexpr uint32_t FourCC(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

struct RiffChunk {
  uint32_t id = 0;
  uint32_t listType = 0;  // of a "RIFF" or "LIST" chunk, whose contents start after it
  int64_t data = 0;       // stream position of the data (of a list: of its first chunk)
  int64_t end = 0;        // end of the data, clipped to the enclosing list
  int64_t next = 0;       // where the following chunk starts
};

// Reads the chunk header at `at`, inside a list ending at `end`. EInvalidImage when the
// header does not fit; data running past `end` is cut at `end` (writers that stopped
// early leave such chunks).
RiffChunk ReadRiffChunk(TStream* stream, int64_t at, int64_t end);

}  // namespace rasterkit
