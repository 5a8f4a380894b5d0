// FRM, the library's own uncompressed format: versions 0..4 read, 3 (24 bits) and 4 (the
// pixel words with their flag byte) written, with the optional GFXtra32 trailer.
#include <algorithm>
#include <memory>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

// Reads and writes a simple frame format: an 8-byte header, rows of raw pixels and an optional
// trailer with a position and two colours. The version byte indexes kVersions, which gives the
// pixel and trailer sizes, and selects the decoding. LoadStream crops the rows to an image that
// already has a size, or allocates one, then reads the trailer if the caller wants it. SaveStream
// writes the same layout.
struct Version {
  int bytesPerPixel;
  uint8_t bitsPerPixel;
  uint8_t bitsPerChannel;
  int trailerSize;
};
constexpr Version kVersions[5] = {
    {2, 16, 4, 8}, {2, 16, 5, 8}, {4, 32, 8, 12}, {3, 24, 8, 10}, {4, 32, 8, 12}};
constexpr int kMaxWritableSide = 0xFFFF;

// Red sits in the lowest nibble. Multiplying by 17 repeats a nibble, so 0xF becomes 0xFF: 0x0F8
// gives 0x88FF00. Bits above the twelfth are ignored.
uint32_t FromBGR12(uint32_t v) {
  return (v & 0xF) * 17 << 16 | (v >> 4 & 0xF) * 17 << 8 | (v >> 8 & 0xF) * 17;
}

// 12-bit colours, or marker pixels at 0x4000 and above.
uint32_t FromPIX12(uint32_t v) {
  // Markers keep their payload in the red and green bytes and their kind in the flag byte: 0x4185
  // gives 0x20010500, from high byte 0x41, low bits 5 and bit 7 set.
  if (v < 0x4000) return FromBGR12(v);
  const uint32_t high = v >> 8, low = v & 0xFF;
  return (high - 0x40) << 16 | (low & 0x7F) << 8 | (low & 0x80 ? 0x20000000u : 0x10000000u);
}

// Copying the top three bits into the low ones spreads 0 to 31 over the full 0 to 255: 16 becomes
// 132 and 31 becomes 255. Bit 15 is ignored here; DecodePixel turns it into a flag.
uint32_t FromRGB15(uint32_t v) {
  const auto expand = [](uint32_t c) { return c << 3 | c >> 2; };
  return expand(v >> 10 & 31) << 16 | expand(v >> 5 & 31) << 8 | expand(v & 31);
}

// One stored pixel of a version as a pixel word.
uint32_t DecodePixel(int version, const uint8_t* p) {
  switch (version) {
    case 0:
      return FromPIX12(GetLE16(p));
    case 1:
      return FromRGB15(GetLE16(p)) | (p[1] & 0x80 ? 0x01000000u : 0);
    case 2:
      return uint32_t{p[3]} << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    case 3:
      return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    default:
      return GetLE32(p);
  }
}

// A trailer colour of a version (16-bit versions store 12-bit or 5-5-5 colours).
uint32_t DecodeTrailerColour(int version, const uint8_t* p) {
  // Unlike pixels, trailer colours are never markers or flagged in the 16-bit versions, so
  // FromPIX12 and the bit 15 test are bypassed.
  switch (version) {
    case 0:
      return FromBGR12(GetLE16(p) & 0xFFF);
    case 1:
      return FromRGB15(GetLE16(p));
    default:
      return DecodePixel(version, p);
  }
}

// Drops the flag byte, so pixels saved as version 3 come back without it.
void EncodeRGB(uint32_t pixel, uint8_t* p) {
  p[0] = static_cast<uint8_t>(pixel >> 16);
  p[1] = static_cast<uint8_t>(pixel >> 8);
  p[2] = static_cast<uint8_t>(pixel);
}

class FRMFile : public GFXFile {
 public:
  FRMFile() : GFXFile("Vintoma Frame", "*.FRM", 0x80800000, 0, false, 0) {}

  // Leaves answer untouched when the signature does not match, and sets -1 for a version above 4.
  // The depth fields are then left cleared, since kVersions has no such entry.
  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    uint8_t header[4];
    stream->ReadBuffer(header, 4);
    if (header[0] == 'F' && header[1] == 'R' && header[2] == 'M') {
      answer = header[3] <= 4 ? 1 : -1;
      if (desc) {
        desc->Clear();
        uint8_t size[4];
        stream->ReadBuffer(size, 4);
        desc->width = GetLE16(size);
        desc->height = GetLE16(size + 2);
        desc->colour = true;
        if (answer == 1) {
          desc->bitsPerPixel = kVersions[header[3]].bitsPerPixel;
          desc->bitsPerChannel = kVersions[header[3]].bitsPerChannel;
          desc->imageCount = 1;
        }
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32* extra, GFXFileDesc*) override {
    uint8_t header[8];
    stream->ReadBuffer(header, 4);
    if (header[0] != 'F' || header[1] != 'R' || header[2] != 'M' || header[3] > 4)
      throw EInvalidImage("not an FRM header, or a version above 4");
    stream->ReadBuffer(header + 4, 4);
    const int version = header[3];
    const Version& v = kVersions[version];
    const int32_t width = GetLE16(header + 4), height = GetLE16(header + 6);
    const int64_t rowBytes = int64_t{width} * v.bytesPerPixel;
    if (image.Empty()) {
      if (!ImageSizeAllowed(width, height))
        throw EInvalidImage("image size beyond the library's limits");
      // The stream must hold all the rows before memory is taken, so a short file with a large
      // stated size fails early.
      if (stream->Size() - stream->Position() < rowBytes * height) throw EReadError();
      image.Alloc({width, height});
    }
    image.Box(Rect(0, 0, width - 1, height - 1), 0);

    // The image's right and bottom are inclusive, cols and rows exclusive. For a width of 100 and
    // an image spanning columns 20 to 59, cols is 60: 60 pixels are read, 20 to 59 stored and the
    // last 40 skipped.
    const int32_t cols = image.right < 0 ? 0 : std::min(image.right + 1, width);
    const int32_t rows = image.bottom < 0 ? 0 : std::min(image.bottom + 1, height);
    const int32_t firstCol = std::max(image.left, 0);
    std::unique_ptr<uint8_t[]> row(
        new uint8_t[static_cast<size_t>(std::max<int64_t>(rowBytes, 1))]);
    for (int32_t y = 0; y < rows; ++y) {
      stream->ReadBuffer(row.get(), int64_t{cols} * v.bytesPerPixel);
      stream->Seek(int64_t{width - cols} * v.bytesPerPixel, SeekOrigin::Current);
      if (y >= image.top)
        for (int32_t x = firstCol; x < cols; ++x)
          image.At(x, y) = DecodePixel(version, row.get() + x * v.bytesPerPixel);
      if (!StepStream(stream)) return false;
    }
    if (extra) {
      stream->Seek(int64_t{height - rows} * rowBytes, SeekOrigin::Current);
      uint8_t trailer[12];
      // A missing or short trailer is not an error; extra then keeps its former values.
      if (stream->Read(trailer, v.trailerSize) == v.trailerSize) {
        const int colourSize = (v.trailerSize - 4) / 2;
        extra->x = static_cast<int16_t>(GetLE16(trailer));
        extra->y = static_cast<int16_t>(GetLE16(trailer + 2));
        extra->firstColour = DecodeTrailerColour(version, trailer + 4);
        extra->secondColour = DecodeTrailerColour(version, trailer + 4 + colourSize);
      }
    }
    return true;
  }

  bool SaveStream(Buffer& image, const IndexImage*, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    const int version = params->bitsPerPixel == 24 ? 3 : 4;
    const int bytes = kVersions[version].bytesPerPixel;
    const int32_t width = image.Empty() ? 0 : image.Width(),
                  height = image.Empty() ? 0 : image.Height();
    // The header stores each side in 16 bits, so a larger one would be cut off.
    if (width > kMaxWritableSide || height > kMaxWritableSide) throw EInvalidImage();
    uint8_t header[8] = {'F', 'R', 'M', static_cast<uint8_t>(version)};
    PutLE16(header + 4, static_cast<uint16_t>(width));
    PutLE16(header + 6, static_cast<uint16_t>(height));
    stream->WriteBuffer(header, 8);
    std::unique_ptr<uint8_t[]> row(new uint8_t[static_cast<size_t>(std::max(width, 1)) * bytes]);
    for (int32_t y = 0; y < height; ++y) {
      // Rows are counted from the image's top, and the header has no room for an origin, so a
      // loaded copy starts at 0, 0.
      const uint32_t* src = image.Row(image.top + y);
      for (int32_t x = 0; x < width; ++x) {
        if (version == 3)
          EncodeRGB(src[x], row.get() + x * 3);
        else
          PutLE32(row.get() + x * 4, src[x]);
      }
      stream->WriteBuffer(row.get(), int64_t{width} * bytes);
      if (!StepRow(y, height)) return false;
    }
    if (extra) {
      uint8_t trailer[12];
      // Coordinates keep their low 16 bits: -1 is stored as 0xFFFF and sign-extended again on
      // loading.
      PutLE16(trailer, static_cast<uint16_t>(extra->x));
      PutLE16(trailer + 2, static_cast<uint16_t>(extra->y));
      if (version == 3) {
        EncodeRGB(extra->firstColour, trailer + 4);
        EncodeRGB(extra->secondColour, trailer + 7);
      } else {
        PutLE32(trailer + 4, extra->firstColour);
        PutLE32(trailer + 8, extra->secondColour);
      }
      stream->WriteBuffer(trailer, kVersions[version].trailerSize);
    }
    return true;
  }
};

}  // namespace

GFXFile& FRMFormat() {
  static FRMFile format;
  return format;
}

}  // namespace rasterkit
