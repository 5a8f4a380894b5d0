// RIFF chunk headers.
#include "riff.h"

#include <algorithm>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// Decodes one chunk header into positions clipped to the enclosing list, so a caller can step
// through siblings by passing next back as at.
RiffChunk ReadRiffChunk(TStream* stream, int64_t at, int64_t end) {
  if (end - at < 8) throw EInvalidImage();
  uint8_t head[12];
  stream->SetPosition(at);
  stream->ReadBuffer(head, 8);
  RiffChunk c;
  c.id = GetLE32(head);
  const int64_t size = GetLE32(head + 4);
  c.data = at + 8;
  c.end = std::min(end, c.data + size);
  // Odd data has a pad byte: size 5 puts next at data + 6.
  c.next = std::min(end, c.data + size + (size & 1));
  if (c.id == FourCC("RIFF") || c.id == FourCC("LIST")) {
    if (c.end - c.data < 4) throw EInvalidImage();
    stream->ReadBuffer(head + 8, 4);
    c.listType = GetLE32(head + 8);
    c.data += 4;
  }
  return c;
}

}  // namespace rasterkit
