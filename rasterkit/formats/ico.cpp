// The icon format object (read only): one entry of an icon file, a DIB drawn through its
// AND mask or a PNG image. Of several entries the largest is taken, of equally large
// ones the deepest, of equal ones the first in the directory.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "packed_dib.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

GFXFile& PNGFormat();

namespace {

constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Where the AND mask leaves the icon transparent.
constexpr uint32_t kTransparent = 0x01000000;

struct Entry {
  int32_t width, height;  // from the directory (0 means 256)
  uint16_t bits;
  uint32_t size, offset;
};

// The entry the format reads. EInvalidImage when the file is no icon.
Entry ChooseEntry(TStream* stream) {
  const int64_t start = stream->Position();
  uint8_t head[kDirectorySize];
  stream->ReadBuffer(head, kDirectorySize);
  const uint16_t count = GetLE16(head + 4);
  if (GetLE16(head) != 0 || GetLE16(head + 2) != 1 || count == 0) throw EInvalidImage();
  std::vector<uint8_t> directory(size_t{count} * kEntrySize);
  stream->ReadBuffer(directory.data(), static_cast<int64_t>(directory.size()));
  const int64_t fileSize = stream->Size() - start;
  Entry best{};
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = directory.data() + i * kEntrySize;
    const Entry entry{e[0] != 0 ? e[0] : 256, e[1] != 0 ? e[1] : 256, GetLE16(e + 6),
                      GetLE32(e + 8), GetLE32(e + 12)};
    if (entry.size == 0 || entry.offset > fileSize || entry.size > fileSize - entry.offset)
      continue;
    const int64_t area = int64_t{entry.width} * entry.height,
                  bestArea = int64_t{best.width} * best.height;
    if (!found || area > bestArea || (area == bestArea && entry.bits > best.bits)) best = entry;
    found = true;
  }
  if (!found) throw EInvalidImage();
  return best;
}

bool IsPng(std::span<const uint8_t> data) {
  return data.size() >= sizeof kPngSignature &&
         std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// Colours of a DIB entry with the AND mask applied; a 32-bit entry's alpha channel also
// masks, and partly transparent pixels are laid over black as drawing them would do.
Buffer DecodeDibEntry(std::span<const uint8_t> data) {
  const size_t headerSize = PackedDibHeaderSize(data);
  if (GetLE32(data.data()) < 40) throw EInvalidImage();  // icons carry Windows headers
  std::vector<uint8_t> header(data.begin(), data.begin() + static_cast<ptrdiff_t>(headerSize));
  const int32_t storedHeight = static_cast<int32_t>(GetLE32(header.data() + 8));
  if (storedHeight <= 0 || storedHeight % 2 != 0) throw EInvalidImage();
  // The stored height counts the colour rows and the mask rows.
  PutLE32(header.data() + 8, static_cast<uint32_t>(storedHeight / 2));
  const std::span<const uint8_t> bits = data.subspan(headerSize);
  Buffer image = DecodeDib(header, bits);
  const int32_t w = image.Width(), h = image.Height();
  const uint16_t depth = GetLE16(header.data() + 14);
  if (GetLE32(header.data() + 16) != 0) throw EInvalidImage();  // icons are uncompressed
  const size_t colourRow = (size_t(w) * depth + 31) / 32 * 4, maskRow = (size_t(w) + 31) / 32 * 4;
  const size_t colourBytes = colourRow * size_t(h);
  const bool hasMask = bits.size() >= colourBytes + maskRow * size_t(h);
  // 32-bit entries whose alpha bytes are all zero predate alpha: only their mask counts.
  bool useAlpha = false;
  if (depth == 32)
    for (size_t i = 3; i < colourBytes && !useAlpha; i += 4) useAlpha = bits[i] != 0;
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = image.Row(y);
    const size_t stored = size_t(h - 1 - y);  // rows are stored bottom first
    for (int32_t x = 0; x < w; ++x) {
      const bool masked =
          hasMask && (bits[colourBytes + stored * maskRow + size_t(x) / 8] >> (7 - x % 8) & 1);
      uint32_t alpha = 255;
      if (useAlpha) alpha = bits[stored * colourRow + size_t(x) * 4 + 3];
      if (masked || alpha == 0) {
        row[x] = kTransparent;
      } else if (alpha < 255) {
        const uint32_t c = row[x];
        auto over = [alpha](uint32_t v) { return (v * alpha + 127) / 255; };
        row[x] = over(c >> 16 & 0xFF) << 16 | over(c >> 8 & 0xFF) << 8 | over(c & 0xFF);
      }
    }
  }
  return image;
}

class ICOFile : public GFXFile {
 public:
  ICOFile() : GFXFile("Icon", "*.ICO", 0, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const int64_t start = stream->Position();
    const Entry e = ChooseEntry(stream);
    stream->SetPosition(start + e.offset);
    uint8_t first[8];
    stream->ReadBuffer(first, 8);
    if (IsPng(first) || GetLE32(first) >= 40) {
      answer = 1;
      if (desc != nullptr) {
        desc->Clear();
        desc->width = e.width;
        desc->height = e.height;
        desc->colour = true;
        desc->indexed = true;
        desc->bitsPerPixel = 8;
        desc->bitsPerChannel = 8;
        desc->imageCount = 1;
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32*, GFXFileDesc*) override {
    const int64_t start = stream->Position();
    const Entry e = ChooseEntry(stream);
    stream->SetPosition(start + e.offset);
    uint8_t first[8] = {};
    stream->ReadBuffer(first, std::min<int64_t>(e.size, sizeof first));
    stream->SetPosition(start + e.offset);
    if (!Step(50)) return false;
    // One full-size copy of the pixels at a time: a PNG entry decodes from the file
    // straight into the target (allocating or clipping like any reader), a DIB entry's
    // pixels are taken over by an empty target.
    if (IsPng(first)) return PNGFormat().LoadStream(image, stream, 0, nullptr, nullptr);
    std::vector<uint8_t> data(e.size);
    stream->ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    Buffer icon = DecodeDibEntry(data);
    if (image.Empty()) {
      image = std::move(icon);
      return true;
    }
    RowSink sink(image, icon.Width(), icon.Height());
    for (int32_t y = 0; y < sink.Rows(); ++y) sink.Put(y, icon.Row(y));
    return true;
  }

  // Icons are read only: refusing beats reporting a save that wrote nothing.
  bool SaveStream(Buffer&, const IndexImage*, TStream*, GFXSaveParams*, GFXtra32*) override {
    throw EInvalidImage();
  }
};

}  // namespace

GFXFile& ICOFormat() {
  static ICOFile format;
  return format;
}

}  // namespace rasterkit
