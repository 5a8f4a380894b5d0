// Windows and OS/2 bitmap files: reader for every DIB layout (uncompressed, RLE8, RLE4,
// bit fields) and writer of uncompressed, RLE8 and RLE4 files.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rasterkit/bmp.h"
#include "rasterkit/colconv.h"
#include "rasterkit/streambuf.h"
#include "output_name.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kCoreHeaderSize = 12;
constexpr int kMasksEnd = kInfoHeaderSize + 12;  // the three bit-field masks follow the 40 bytes

enum Compression : uint32_t { kNone = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// What the decoder needs from a DIB header, whichever layout it came in.
struct DibHeader {
  int64_t width = 0;
  int64_t height = 0;  // negative: rows stored top to bottom
  uint16_t planes = 0;
  uint16_t bits = 0;
  uint32_t compression = kNone;
  uint32_t coloursUsed = 0;
  std::array<uint32_t, 3> masks{};  // red, green, blue; compression 3 only
  size_t paletteOffset = 0;         // of the palette inside the header block
  int entrySize = 4;                // bytes per palette entry

  bool Accepted() const {
    if (planes != 1) return false;
    switch (compression) {
      case kNone:
        return bits == 1 || bits == 4 || bits == 8 || bits == 24 ||
               ((bits == 16 || bits == 32) && entrySize == 4);
      case kRle8:
        return bits == 8;
      case kRle4:
        return bits == 4;
      case kBitFields:
        return bits == 16 || bits == 32;
      default:
        return false;
    }
  }
  // Palette entries the pixel values can address (0 above 8 bits).
  uint32_t PaletteEntries() const {
    if (bits > 8) return 0;
    return std::min<uint32_t>(coloursUsed != 0 ? coloursUsed : 1u << bits, 256);
  }
};

// Parses a header block laid out as in memory (see BitmapFromStream). Raises
// EInvalidImage for sizes no DIB has or a block shorter than its header.
DibHeader ParseHeader(std::span<const uint8_t> block) {
  if (block.size() < 4) throw EInvalidImage();
  const uint32_t size = GetLE32(block.data());
  const uint8_t* p = block.data();
  DibHeader h;
  if (size == kCoreHeaderSize && block.size() >= kCoreHeaderSize) {
    // OS/2 1.x sizes are unsigned 16-bit values.
    h.width = GetLE16(p + 4);
    h.height = GetLE16(p + 6);
    h.planes = GetLE16(p + 8);
    h.bits = GetLE16(p + 10);
    h.paletteOffset = kCoreHeaderSize;
    h.entrySize = 3;
    return h;
  }
  if (size < kInfoHeaderSize || block.size() < kInfoHeaderSize) throw EInvalidImage();
  h.width = static_cast<int32_t>(GetLE32(p + 4));
  h.height = static_cast<int32_t>(GetLE32(p + 8));
  h.planes = GetLE16(p + 12);
  h.bits = GetLE16(p + 14);
  h.compression = GetLE32(p + 16);
  h.coloursUsed = GetLE32(p + 32);
  h.paletteOffset = size;
  if (h.compression == kBitFields) {
    if (block.size() < kMasksEnd) throw EInvalidImage();
    for (int c = 0; c < 3; ++c) h.masks[c] = GetLE32(p + kInfoHeaderSize + 4 * c);
    h.paletteOffset = std::max<size_t>(size, kMasksEnd);
  }
  return h;
}

// Bytes of one stored row, padded to 4 bytes.
int64_t RowBytes(int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// Converts 32-bit pixels through arbitrary channel masks: each channel is moved to the top
// of its byte and its bits repeated below until the byte is full; a zero mask gives 0.
class MaskConverter32 {
 public:
  explicit MaskConverter32(const std::array<uint32_t, 3>& masks) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t m = masks[c];
      channel_[c].mask = m;
      if (m == 0) continue;
      channel_[c].low = std::countr_zero(m);
      channel_[c].width = 32 - std::countl_zero(m) - channel_[c].low;
    }
  }
  void Convert(const uint8_t* src, uint32_t* dst, int64_t n) const {
    for (int64_t i = 0; i < n; ++i) {
      const uint32_t v = GetLE32(src + 4 * i);
      dst[i] =
          Channel(channel_[0], v) << 16 | Channel(channel_[1], v) << 8 | Channel(channel_[2], v);
    }
  }

 private:
  struct Field {
    uint32_t mask = 0;
    int low = 0, width = 0;
  };
  static uint32_t Channel(const Field& f, uint32_t v) {
    if (f.width == 0) return 0;
    const uint32_t c = (v & f.mask) >> f.low;
    if (f.width >= 8) return c >> (f.width - 8);
    uint32_t out = 0;
    for (int shift = 8 - f.width; shift > -f.width; shift -= f.width)
      out |= shift >= 0 ? c << shift : c >> -shift;
    return out & 0xFF;
  }
  Field channel_[3];
};

// The 256-entry pixel table of an indexed bitmap; copies the entries into the receiver.
std::array<uint32_t, 256> BuildTable(const DibHeader& h, std::span<const uint8_t> block,
                                     GFXFileDesc* desc) {
  std::array<uint32_t, 256> table{};
  table[1] = 0xFFFFFF;
  const size_t available =
      block.size() > h.paletteOffset ? (block.size() - h.paletteOffset) / h.entrySize : 0;
  const size_t n = std::min<size_t>(h.PaletteEntries(), available);
  const uint8_t* pal = block.data() + h.paletteOffset;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = pal + i * h.entrySize;
    // The reserved byte of a 4-byte entry travels as the pixel's top byte.
    table[i] = h.entrySize == 4 ? GetLE32(e) : uint32_t(e[2]) << 16 | e[1] << 8 | e[0];
    if (desc != nullptr && desc->palette != nullptr) {
      desc->palette[3 * i] = e[2];
      desc->palette[3 * i + 1] = e[1];
      desc->palette[3 * i + 2] = e[0];
    }
  }
  return table;
}

bool DecodeUncompressed(const DibHeader& h, const std::array<uint32_t, 256>& table, TStream* stream,
                        Buffer& image) {
  const int64_t w = h.width, rowsInFile = std::abs(h.height);
  const bool topDown = h.height < 0;
  const int64_t rowBytes = RowBytes(w, h.bits);
  const int64_t dataBytes = (w * h.bits + 7) / 8;
  // Writers often leave out the padding of the file's last row.
  RequireStreamBytes(stream, rowBytes * (rowsInFile - 1) + dataBytes);

  RowSink sink(image, static_cast<int32_t>(w), static_cast<int32_t>(rowsInFile));
  const int32_t rows = sink.Rows();
  if (!topDown) stream->Seek((rowsInFile - rows) * rowBytes, SeekOrigin::Current);

  const bool plain16 = h.bits == 16 && (h.compression == kNone ||
                                        h.masks == std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F});
  const bool plain32 = h.bits == 32 && (h.compression == kNone ||
                                        h.masks == std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF});
  uint32_t masks16[3] = {h.masks[0] & 0xFFFF, h.masks[1] & 0xFFFF, h.masks[2] & 0xFFFF};
  uint32_t fields16[3] = {};
  if (h.bits == 16 && !plain16) Colconv::RGB16PrepareMask(masks16, fields16);
  const MaskConverter32 fields32(h.masks);

  std::vector<uint8_t> raw(static_cast<size_t>(rowBytes) + 4);
  std::vector<uint8_t> indices(static_cast<size_t>(w));
  std::vector<uint32_t> pixels(static_cast<size_t>(w));
  const int n = static_cast<int>(w);
  for (int32_t i = 0; i < rows; ++i) {
    const bool lastInFile = topDown ? i == rowsInFile - 1 : i == rows - 1;
    stream->ReadBuffer(raw.data(), lastInFile ? dataBytes : rowBytes);
    const int32_t y = topDown ? i : rows - 1 - i;
    switch (h.bits) {
      case 1:
        std::fill(indices.begin(), indices.end(), 0);
        Colconv::SetBitsb(raw.data(), indices.data(), n, 1);
        Colconv::LUTsd(indices.data(), pixels.data(), n, table.data());
        break;
      case 4:
        Colconv::SetHBytes(raw.data(), indices.data(), n);
        Colconv::LUTsd(indices.data(), pixels.data(), n, table.data());
        break;
      case 8:
        Colconv::LUTsd(raw.data(), pixels.data(), n, table.data());
        break;
      case 16:
        if (plain16) {
          Colconv::RGB15RGB32s(reinterpret_cast<const uint16_t*>(raw.data()), pixels.data(), n);
        } else {
          Colconv::RGB16RGB32s(reinterpret_cast<const uint16_t*>(raw.data()), pixels.data(), n,
                               fields16);
        }
        break;
      case 24:
        RGB24RGB32s(raw.data(), pixels.data(), n);
        break;
      default:
        if (plain32) {
          RGB32RGB32s(reinterpret_cast<const uint32_t*>(raw.data()), pixels.data(), n);
        } else {
          fields32.Convert(raw.data(), pixels.data(), w);
        }
        break;
    }
    sink.Put(y, pixels.data());
    if (!GFXFile::StepRow(i, rows)) return false;
  }
  return true;
}

// Run-length decoding of RLE8 and RLE4 bitmaps (bottom to top) into index rows.
class RleDecoder {
 public:
  RleDecoder(const DibHeader& h, const std::array<uint32_t, 256>& table, TStream* stream,
             Buffer& image)
      : nibbles_(h.compression == kRle4),
        width_(static_cast<int32_t>(h.width)),
        height_(static_cast<int32_t>(h.height)),
        table_(table),
        in_(stream, 2048),
        sink_(image, width_, height_),
        indices_(static_cast<size_t>(width_)),
        pixels_(static_cast<size_t>(width_)) {}

  bool Run() {
    if (sink_.Rows() == 0 || width_ == 0) return true;
    // Rows end only at an end of line, a delta or the end of the bitmap: encoders pad
    // rows with pixels past the width, which are dropped.
    while (fileRow_ < height_) {
      const uint8_t n = in_.GetByte();
      const uint8_t c = in_.GetByte();
      if (n > 0) {
        Fill(n, c);
      } else if (c == 0) {  // end of line
        if (!EndRow()) return false;
      } else if (c == 1) {  // end of bitmap: the rest of this row and all above take index 0
        while (fileRow_ < height_) {
          if (!EndRow()) return false;
        }
        return true;
      } else if (c == 2) {  // delta
        const uint8_t dx = in_.GetByte();
        const uint8_t dy = in_.GetByte();
        const int32_t column = std::min(x_ + dx, width_);
        for (int k = 0; k < dy && fileRow_ < height_; ++k) {
          if (!EndRow()) return false;
        }
        x_ = column;
      } else {
        Absolute(c);
      }
    }
    return true;
  }

 private:
  void Put(uint8_t index) {
    if (x_ < width_) indices_[x_++] = index;
  }
  // A run of n pixels of value c (RLE4: its two nibbles alternate).
  void Fill(int n, uint8_t c) {
    if (!nibbles_) {
      const int k = std::min(n, width_ - x_);
      std::memset(indices_.data() + x_, c, static_cast<size_t>(k));
      x_ += k;
      return;
    }
    for (int i = 0; i < n && x_ < width_; ++i) Put(i % 2 == 0 ? c >> 4 : c & 15);
  }
  void Absolute(int n) {
    const int bytes = nibbles_ ? (n + 1) / 2 : n;
    for (int i = 0; i < bytes; ++i) {
      const uint8_t b = in_.GetByte();
      if (!nibbles_) {
        Put(b);
      } else {
        Put(b >> 4);
        if (2 * i + 1 < n) Put(b & 15);
      }
    }
    if (bytes % 2 != 0) in_.GetByte();
  }
  // Emits the current row (rest index 0) and starts the next one above it.
  bool EndRow() {
    const int32_t y = height_ - 1 - fileRow_;
    bool go = true;
    if (y < sink_.Rows()) {
      Colconv::LUTsd(indices_.data(), pixels_.data(), width_, table_.data());
      sink_.Put(y, pixels_.data());
      go = GFXFile::StepRow(++rowsDone_, sink_.Rows());
    }
    std::fill(indices_.begin(), indices_.end(), 0);
    x_ = 0;
    ++fileRow_;
    return go;
  }

  const bool nibbles_;
  const int32_t width_, height_;
  const std::array<uint32_t, 256>& table_;
  StreamBuf in_;
  RowSink sink_;
  std::vector<uint8_t> indices_;
  std::vector<uint32_t> pixels_;
  int32_t x_ = 0;
  int32_t fileRow_ = 0;  // rows counted from the bottom
  int32_t rowsDone_ = 0;
};

// ---- writer ----

// RLE8 row: runs of 2..254 equal indices, literal groups in absolute mode from 3 on.
void EncodeRle8(const uint8_t* row, int32_t w, std::vector<uint8_t>& out) {
  std::vector<uint8_t> literal;
  auto flush = [&]() {
    if (literal.size() >= 3) {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(literal.size()));
      out.insert(out.end(), literal.begin(), literal.end());
      if (literal.size() % 2 != 0) out.push_back(0);
    } else {
      for (uint8_t v : literal) out.insert(out.end(), {1, v});
    }
    literal.clear();
  };
  for (int32_t i = 0; i < w;) {
    int32_t run = 1;
    while (i + run < w && run < 254 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      flush();
      out.insert(out.end(), {static_cast<uint8_t>(run), row[i]});
      i += run;
    } else {
      literal.push_back(row[i++]);
      if (literal.size() == 255) flush();
    }
  }
  flush();
  out.insert(out.end(), {0, 0});
}

// RLE4 row: runs repeating the pattern of their first two pixels, 4..254 long; literal
// groups packed two pixels a byte.
void EncodeRle4(const uint8_t* row, int32_t w, std::vector<uint8_t>& out) {
  std::vector<uint8_t> literal;
  auto flush = [&]() {
    const size_t n = literal.size();
    if (n >= 3) {
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(n));
      const size_t bytes = (n + 1) / 2;
      for (size_t k = 0; k < bytes; ++k) {
        const uint8_t lo = 2 * k + 1 < n ? literal[2 * k + 1] : 0;
        out.push_back(static_cast<uint8_t>(literal[2 * k] << 4 | lo));
      }
      if (bytes % 2 != 0) out.push_back(0);
    } else if (n == 2) {
      out.insert(out.end(), {2, static_cast<uint8_t>(literal[0] << 4 | literal[1])});
    } else if (n == 1) {
      out.insert(out.end(), {1, static_cast<uint8_t>(literal[0] << 4)});
    }
    literal.clear();
  };
  for (int32_t i = 0; i < w;) {
    const uint8_t a = row[i] & 15;
    const uint8_t b = i + 1 < w ? row[i + 1] & 15 : a;
    int32_t run = 1;
    while (i + run < w && run < 254 && (row[i + run] & 15) == (run % 2 == 0 ? a : b)) ++run;
    if (run >= 4) {
      flush();
      out.insert(out.end(), {static_cast<uint8_t>(run), static_cast<uint8_t>(a << 4 | b)});
      i += run;
    } else {
      literal.push_back(a);
      ++i;
      if (literal.size() == 255) flush();
    }
  }
  flush();
  out.insert(out.end(), {0, 0});
}

class BMPFile : public GFXFile {
 public:
  BMPFile() : GFXFile("Windows Bitmap", "*.BMP;*.RLE", 0x800089, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    uint8_t head[kFileHeaderSize];
    stream->ReadBuffer(head, kFileHeaderSize);
    if (head[0] == 'B' && head[1] == 'M') {
      answer = -1;
      if (desc != nullptr) {
        const std::vector<uint8_t> block = ReadHeaderBlock(stream, 0);
        const DibHeader h = ParseHeader(block);
        desc->Clear();
        const bool ok = h.Accepted();
        answer = ok ? 1 : -1;
        desc->width = static_cast<int32_t>(std::clamp<int64_t>(h.width, INT32_MIN, INT32_MAX));
        desc->height = static_cast<int32_t>(std::min<int64_t>(std::abs(h.height), INT32_MAX));
        desc->colour = true;
        desc->indexed = h.bits <= 8;
        desc->bitsPerPixel = static_cast<uint8_t>(h.bits);
        desc->bitsPerChannel = 8;
        desc->imageCount = ok ? 1 : 0;
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32*, GFXFileDesc* desc) override {
    const int64_t start = stream->Position();
    uint8_t head[kFileHeaderSize];
    stream->ReadBuffer(head, kFileHeaderSize);
    if (head[0] != 'B' || head[1] != 'M') throw EInvalidImage();
    const uint32_t dataOffset = GetLE32(head + 10);
    if (dataOffset > stream->Size() - start) throw EInvalidImage();
    const std::vector<uint8_t> block = ReadHeaderBlock(stream, dataOffset);
    stream->SetPosition(start + dataOffset);
    return BitmapFromStream(image, block, stream, desc);
  }

  bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32*) override;

 private:
  // Reads the info header that follows the file header, its bit-field masks and, when
  // dataOffset is not 0, the palette entries that lie before the pixel data (at most
  // 256), into a block laid out as BitmapFromStream takes it. The rest of a long header
  // is skipped, never read into memory.
  static std::vector<uint8_t> ReadHeaderBlock(TStream* stream, uint32_t dataOffset) {
    const int64_t headerStart = stream->Position();
    uint8_t sizeField[4];
    stream->ReadBuffer(sizeField, 4);
    const uint32_t size = GetLE32(sizeField);
    std::vector<uint8_t> block(sizeField, sizeField + 4);
    if (size == kCoreHeaderSize) {
      block.resize(kCoreHeaderSize);
    } else if (size >= kInfoHeaderSize) {
      block.resize(kInfoHeaderSize);
    } else {
      throw EInvalidImage();
    }
    stream->ReadBuffer(block.data() + 4, static_cast<int64_t>(block.size()) - 4);
    if (size != kCoreHeaderSize) {
      PutLE32(block.data(), kInfoHeaderSize);  // the block keeps the 40-byte fields only
      if (GetLE32(block.data() + 16) == kBitFields) {
        block.resize(kMasksEnd);
        stream->ReadBuffer(block.data() + kInfoHeaderSize, kMasksEnd - kInfoHeaderSize);
      }
    }
    if (dataOffset == 0) return block;

    const DibHeader h = ParseHeader(block);
    const int64_t paletteStart =
        kFileHeaderSize + std::max<int64_t>(size, static_cast<int64_t>(block.size()));
    if (paletteStart > dataOffset) throw EInvalidImage();
    const int64_t room = (dataOffset - paletteStart) / h.entrySize;
    const int64_t entries = std::min<int64_t>(h.PaletteEntries(), room);
    stream->SetPosition(headerStart - kFileHeaderSize + paletteStart);
    const size_t at = block.size();
    block.resize(at + static_cast<size_t>(entries * h.entrySize));
    stream->ReadBuffer(block.data() + at, entries * h.entrySize);
    return block;
  }
};

bool BMPFile::SaveStream(Buffer& image, const IndexImage* indices, TStream* stream,
                         GFXSaveParams* params, GFXtra32*) {
  const int bits = params->bitsPerPixel;
  const int32_t w = indices != nullptr ? indices->width : image.Width();
  const int32_t h = indices != nullptr ? indices->height : image.Height();
  RequireImageSize(w, h);
  if ((bits <= 8) != (indices != nullptr) || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
    throw EInvalidImage();
  const bool rle = OutputNameEndsWith(stream, ".RLE");
  const uint32_t compression = rle && bits == 8 ? kRle8 : rle && bits == 4 ? kRle4 : kNone;
  const uint32_t colours =
      bits <= 8
          ? std::clamp<uint32_t>(params->colours > 0 ? params->colours : 1u << bits, 1, 1u << bits)
          : 0;
  const uint32_t dataOffset = kFileHeaderSize + kInfoHeaderSize + 4 * colours;
  const int64_t rowBytes = RowBytes(w, bits);

  const int64_t start = stream->Position();
  auto writeHeaders = [&](uint32_t imageSize) {
    uint8_t head[kFileHeaderSize + kInfoHeaderSize] = {'B', 'M'};
    PutLE32(head + 2, dataOffset + imageSize);
    PutLE32(head + 10, dataOffset);
    uint8_t* info = head + kFileHeaderSize;
    PutLE32(info, kInfoHeaderSize);
    PutLE32(info + 4, static_cast<uint32_t>(w));
    PutLE32(info + 8, static_cast<uint32_t>(h));
    PutLE16(info + 12, 1);
    PutLE16(info + 14, static_cast<uint16_t>(bits));
    PutLE32(info + 16, compression);
    PutLE32(info + 20, imageSize);
    PutLE32(info + 32, colours);
    stream->WriteBuffer(head, sizeof head);
  };
  writeHeaders(static_cast<uint32_t>(rowBytes * h));
  if (colours != 0) {
    std::vector<uint8_t> pal(4 * colours);
    for (uint32_t i = 0; i < colours; ++i) {
      pal[4 * i] = params->palette[3 * i + 2];
      pal[4 * i + 1] = params->palette[3 * i + 1];
      pal[4 * i + 2] = params->palette[3 * i];
    }
    stream->WriteBuffer(pal.data(), static_cast<int64_t>(pal.size()));
  }

  std::vector<uint8_t> out;
  for (int32_t i = 0; i < h; ++i) {
    const int32_t y = h - 1 - i;
    out.clear();
    if (compression == kRle8) {
      EncodeRle8(indices->Row(y), w, out);
    } else if (compression == kRle4) {
      EncodeRle4(indices->Row(y), w, out);
    } else {
      out.assign(static_cast<size_t>(rowBytes), 0);
      switch (bits) {
        case 1:
          Colconv::GetBitsb(indices->Row(y), out.data(), w, 1);
          break;
        case 4:
          Colconv::GetHBytes(indices->Row(y), out.data(), w);
          break;
        case 8:
          std::memcpy(out.data(), indices->Row(y), static_cast<size_t>(w));
          break;
        default:
          RGB32RGB24s(image.Row(image.top + y), out.data(), w);
          break;
      }
    }
    stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
    if (!StepRow(i, h)) return false;
  }
  if (compression != kNone) {
    const uint8_t endOfBitmap[2] = {0, 1};
    stream->WriteBuffer(endOfBitmap, 2);
    const int64_t end = stream->Position();
    stream->SetPosition(start);
    writeHeaders(static_cast<uint32_t>(end - start - dataOffset));
    stream->SetPosition(end);
  }
  return true;
}

}  // namespace

bool BitmapFromStream(Buffer& image, std::span<const uint8_t> info, TStream* stream,
                      GFXFileDesc* desc) {
  const DibHeader h = ParseHeader(info);
  if (!h.Accepted() || h.width < 1 || h.height == 0) throw EInvalidImage();
  RequireImageSize(h.width, std::abs(h.height));
  // Compressed bitmaps are bottom to top by definition.
  if (h.height < 0 && (h.compression == kRle8 || h.compression == kRle4)) throw EInvalidImage();
  const std::array<uint32_t, 256> table = BuildTable(h, info, desc);
  if (h.compression == kRle8 || h.compression == kRle4) {
    // A run of up to 255 pixels takes two bytes; delta and end codes leave pixels alone.
    RequireFillableCanvas(h.width, h.height, stream->Size() - stream->Position(), 128);
    RleDecoder decoder(h, table, stream, image);
    return decoder.Run();
  }
  return DecodeUncompressed(h, table, stream, image);
}

GFXFile& BMPFormat() {
  static BMPFile format;
  return format;
}

}  // namespace rasterkit
