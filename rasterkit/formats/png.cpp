// Portable Network Graphics: reads every colour type and depth (alpha dropped, 16-bit
// samples by their high byte, Adam7), writes palette images of 1-8 bits and RGB 24,
// optionally interlaced, through the library's own deflate codec.
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "crc32.h"
#include "deflate.h"
#include "inflate.h"
#include "png_filter.h"
#include "png_kernels.h"
#include "rasterkit/colconv.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Reads and writes PNG images as a sequence of chunks. Loading finds IHDR, checks the promised
// size against the stream, and lets PngReader go on from there: first the colour table, then the
// chunks up to the first IDAT, whose colours are looked up in that table, then the pixels.
// Compressed bytes flow from IdatSource through the Inflater, and each row is unfiltered against
// the one above before conversion. Saving writes the chunks in the same order and pushes rows
// through the Deflater into IdatWriter. Both directions share the pass table, with a plain image
// treated as a single pass.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Deflate cannot expand more than about 1032 to 1: a header promising more image data
// than that from the rest of the file is refused before anything is allocated.
constexpr int64_t kMaxInflateRatio = 1032;

// Packs the four letters in file order, so the result compares directly with a type read by
// GetBE32: "IHDR" is 0x49484452. The array bound makes the compiler reject literals of another
// length.
constexpr uint32_t ChunkType(const char (&t)[5]) {
  return static_cast<uint32_t>(t[0]) << 24 | static_cast<uint32_t>(t[1]) << 16 |
         static_cast<uint32_t>(t[2]) << 8 | static_cast<uint32_t>(t[3]);
}
constexpr uint32_t kIHDR = ChunkType("IHDR"), kPLTE = ChunkType("PLTE"), kIDAT = ChunkType("IDAT"),
                   kIEND = ChunkType("IEND"), kbKGD = ChunkType("bKGD"), ktRNS = ChunkType("tRNS"),
                   ktEXt = ChunkType("tEXt");

// Pixel k of a pass row lies in column firstColumn + k * columnStep; the rows are firstRow,
// firstRow + rowStep and so on.
struct Pass {
  int rowStep, firstRow, columnStep, firstColumn;
};
// The compressed data holds the passes in this order, so the entries must not be rearranged. The
// last pass has column step 1: it fills whole odd rows.
constexpr Pass kAdam7[7] = {{8, 0, 8, 0}, {8, 0, 8, 4}, {8, 4, 4, 0}, {4, 0, 4, 2},
                            {4, 2, 2, 0}, {2, 0, 2, 1}, {2, 1, 1, 0}};
constexpr Pass kWholeImage = {1, 0, 1, 0};

[[noreturn]] void Invalid() { throw EInvalidImage(); }

uint32_t GetBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
// A chunk's CRC covers its type and data but not its length. Starting from the type lets callers
// add the data piece by piece.
uint32_t TypeCrc(uint32_t type) {
  uint8_t b[4];
  PutBE32(b, type);
  return Crc32Update(0, b, 4);
}

// ---------------------------------------------------------------------------------------
// Reading

struct ChunkHeader {
  uint32_t length;
  uint32_t type;
};

// Lengths are unsigned, at most 2^31-1, and never beyond the end of the file.
ChunkHeader ReadChunkHeader(TStream* s) {
  uint8_t b[8];
  s->ReadBuffer(b, 8);
  ChunkHeader h{GetBE32(b), GetBE32(b + 4)};
  // The 4 is for the CRC after the data, and the 64-bit sum cannot wrap.
  if (h.length > kMaxChunkLength || h.length + int64_t{4} > s->Size() - s->Position()) Invalid();
  return h;
}

void SkipChunk(TStream* s, const ChunkHeader& h) {
  // Passes over the data and the CRC without checking either.
  s->Seek(int64_t{h.length} + 4, SeekOrigin::Current);
}

// Reads a whole chunk's data and checks its CRC.
std::vector<uint8_t> ReadChunkData(TStream* s, const ChunkHeader& h) {
  // ReadChunkHeader has checked that the data fits in the rest of the stream, which bounds this
  // allocation.
  std::vector<uint8_t> data(h.length);
  s->ReadBuffer(data.data(), h.length);
  uint8_t crc[4];
  s->ReadBuffer(crc, 4);
  if (Crc32Update(TypeCrc(h.type), data.data(), data.size()) != GetBE32(crc)) Invalid();
  return data;
}

struct Ihdr {
  uint32_t width = 0, height = 0;
  uint8_t depth = 0, colourType = 0, compression = 0, filter = 0, interlace = 0;

  // Types 1, 5 and anything above 6 do not exist and give 0 channels.
  int Channels() const {
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return colourType < 7 ? kChannels[colourType] : 0;
  }
  int BitsPerPixel() const { return Channels() * depth; }
  bool Palette() const { return colourType == 3; }
  // True for types 2, 3 and 6, so a palette image counts as colour; ConvertRow therefore tests
  // Palette() as well.
  bool Colour() const { return (colourType & 2) != 0; }
  // Sub-byte depths are allowed only for grey and palette images, and 16 bits for all but
  // palettes.
  bool Readable() const {
    bool combination = false;
    switch (colourType) {
      case 0:
        combination = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
      case 3:
        combination = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
      case 2:
      case 4:
      case 6:
        combination = depth == 8 || depth == 16;
        break;
      default:
        break;
    }
    return combination && compression == 0 && filter == 0 && interlace <= 1 &&
           ImageSizeAllowed(width, height);
  }
  void Describe(GFXFileDesc& d) const {
    // Probe describes a header before asking whether it is readable, so sizes up to 2^32-1 reach
    // this point and are capped.
    d.width = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    d.height = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
    d.indexed = Palette();
    d.colour = Colour();
    d.bitsPerPixel = static_cast<uint8_t>(BitsPerPixel());
    // Palette entries have 8 bits per channel whatever the depth of the indices.
    d.bitsPerChannel = Palette() ? 8 : depth;
  }
};

// Signature, chunks before IHDR skipped, IHDR with its CRC. False when the signature is
// not there; EInvalidImage for a damaged header.
bool ReadHeader(TStream* s, Ihdr& h) {
  uint8_t sig[8];
  s->ReadBuffer(sig, 8);
  if (std::memcmp(sig, kSignature, 8) != 0) return false;
  ChunkHeader c = ReadChunkHeader(s);
  // Ends at IHDR or with an exception, since ReadChunkHeader throws at the end of the stream.
  while (c.type != kIHDR) {
    SkipChunk(s, c);
    c = ReadChunkHeader(s);
  }
  // A longer IHDR is accepted: its CRC covers all of it, but only the first 13 bytes are used.
  if (c.length < 13) Invalid();
  const std::vector<uint8_t> d = ReadChunkData(s, c);
  h.width = GetBE32(d.data());
  h.height = GetBE32(d.data() + 4);
  h.depth = d[8];
  h.colourType = d[9];
  h.compression = d[10];
  h.filter = d[11];
  h.interlace = d[12];
  return true;
}

// The IDAT chunks as one byte sequence: a chunk's CRC is checked when the next one is
// needed; empty IDAT chunks are passed over.
class IdatSource : public InflateSource {
 public:
  // The header of the first IDAT has been read already, so the stream must stand at that chunk's
  // data.
  IdatSource(TStream* s, uint32_t firstLength) : s_(s), left_(firstLength), crc_(TypeCrc(kIDAT)) {}

  size_t Fill(uint8_t* dest, size_t capacity) override {
    // A loop rather than a single test, because the next IDAT may be empty too. Any other chunk
    // type here means the image data broke off.
    while (left_ == 0) {
      CheckCrc();
      const ChunkHeader c = ReadChunkHeader(s_);
      if (c.type != kIDAT) Invalid();
      left_ = c.length;
      crc_ = TypeCrc(kIDAT);
    }
    // Stops at the end of the chunk, so a call may deliver less than the capacity; the next call
    // moves on to the following chunk.
    const size_t n = std::min<size_t>(left_, capacity);
    s_->ReadBuffer(dest, static_cast<int64_t>(n));
    crc_ = Crc32Update(crc_, dest, n);
    left_ -= static_cast<uint32_t>(n);
    return n;
  }

  // Reads what is left of the current chunk and checks its CRC.
  void FinishChunk() {
    uint8_t buf[2048];
    while (left_ > 0) {
      const size_t n = std::min<size_t>(left_, sizeof buf);
      s_->ReadBuffer(buf, static_cast<int64_t>(n));
      crc_ = Crc32Update(crc_, buf, n);
      left_ -= static_cast<uint32_t>(n);
    }
    CheckCrc();
  }

 private:
  // Valid only when left_ is 0, with the stream at the four CRC bytes.
  void CheckCrc() {
    uint8_t b[4];
    s_->ReadBuffer(b, 4);
    if (GetBE32(b) != crc_) Invalid();
  }
  TStream* s_;
  // Data bytes of the current chunk not yet read; crc_ covers the type and everything before them.
  uint32_t left_;
  uint32_t crc_;
};

class PngReader {
 public:
  PngReader(TStream* s, const Ihdr& h) : s_(s), h_(h) {}

  // Palette images advance the stream past PLTE, skipping chunks before it. The other types read
  // nothing and get a grey ramp, which 16-bit grey indexes by its high byte.
  void LoadColourTable(GFXFileDesc* desc) {
    if (h_.Palette()) {
      ChunkHeader c = ReadChunkHeader(s_);
      while (c.type != kPLTE) {
        SkipChunk(s_, c);
        c = ReadChunkHeader(s_);
      }
      // A palette holds 1 to 256 entries.
      if (c.length == 0 || c.length % 3 != 0 || c.length > 768) Invalid();
      const std::vector<uint8_t> p = ReadChunkData(s_, c);
      if (desc != nullptr && desc->palette != nullptr) {
        std::memcpy(desc->palette, p.data(), p.size());
        // Entries the file does not define are black here and in table_, which starts as zeros, so
        // an index past the palette still finds a colour.
        std::memset(desc->palette + p.size(), 0, 768 - p.size());
      }
      for (size_t i = 0; i < p.size() / 3; ++i)
        table_[i] = static_cast<uint32_t>(p[3 * i]) << 16 | p[3 * i + 1] << 8 | p[3 * i + 2];
      return;
    }
    // The multiplication copies the grey value into all three channels: 0x80 becomes 0x808080.
    for (uint32_t v = 0; v < 256; ++v) table_[v] = v * 0x010101u;
    if (h_.depth < 8) {
      const uint32_t top = (1u << h_.depth) - 1;
      // Spreads the few levels over the full range: 2-bit samples 0 to 3 become 0, 85, 170 and
      // 255.
      for (uint32_t v = 0; v <= top; ++v) table_[v] = (v * 255 / top) * 0x010101u;
    }
  }

  // Reads chunks up to the first IDAT, taking bKGD and tRNS into extra and desc.
  ChunkHeader ReadAncillaryChunks(GFXtra32* extra, GFXFileDesc* desc) {
    // Both chunks set secondColour. Once a tRNS has been met a later bKGD is skipped, while a tRNS
    // that follows a bKGD may overwrite its colour.
    bool transparencySeen = false;
    for (;;) {
      const ChunkHeader c = ReadChunkHeader(s_);
      if (c.type == kIDAT) return c;
      if (c.type == kbKGD && extra != nullptr && !transparencySeen) {
        const std::vector<uint8_t> d = ReadChunkData(s_, c);
        extra->secondColour = SampleColour(d);
      } else if (c.type == ktRNS) {
        transparencySeen = true;
        if (h_.Palette()) {
          // Also keeps the index into table_ below in range.
          if (c.length > 256) Invalid();
          const std::vector<uint8_t> d = ReadChunkData(s_, c);
          // Only the first fully clear entry counts: alphas 255, 128, 0 pick entry 2, and partial
          // alpha is ignored.
          const auto clear = std::find(d.begin(), d.end(), 0);
          if (clear != d.end()) {
            if (desc != nullptr) desc->transparent = true;
            if (extra != nullptr) extra->secondColour = table_[clear - d.begin()];
          }
        } else {
          const std::vector<uint8_t> d = ReadChunkData(s_, c);
          // Worked out even when nobody wants the colour, so that a chunk of the wrong length is
          // always refused.
          const uint32_t colour = SampleColour(d);
          if (desc != nullptr) desc->transparent = true;
          if (extra != nullptr) extra->secondColour = colour;
        }
      } else {
        SkipChunk(s_, c);
      }
    }
  }

  // Decodes the image data starting at the first IDAT; false when stopped.
  bool DecodeImage(const ChunkHeader& firstIdat, Buffer& image) {
    const bool interlaced = h_.interlace == 1;
    // Passes land all over the picture, so only a plain image comes row after row.
    RowSink sink(image, static_cast<int32_t>(h_.width), static_cast<int32_t>(h_.height),
                 interlaced ? RowOrder::kAny : RowOrder::kTopDown);
    IdatSource source(s_, firstIdat.length);
    Inflater inflater(source);
    const uint8_t cmf = inflater.ReadHeaderByte();
    const uint8_t flg = inflater.ReadHeaderByte();
    // The zlib header must name deflate with a window of at most 32K and no preset dictionary, and
    // the two bytes as one number must divide by 31: 0x78 0x9C is 30876, or 31 * 996.
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || (flg & 0x20) != 0 || (cmf * 256 + flg) % 31 != 0)
      Invalid();

    const PngKernels& kernels = PngBestKernels();
    const int64_t width = h_.width, height = h_.height;
    const int bits = h_.BitsPerPixel();
    // Distance in bytes from a byte to its counterpart in the pixel to the left, which the filters
    // need: 3 for 8-bit RGB, and 1 when several pixels share a byte.
    const int bpp = std::max(1, bits / 8);
    const size_t maxRowBytes = static_cast<size_t>((bits * width + 7) / 8);
    // Two rows, each with bpp zero bytes in front, so the filters can look left of the first pixel
    // without a special case.
    std::vector<uint8_t> rows(2 * (bpp + maxRowBytes));
    uint8_t* current = rows.data() + bpp;
    uint8_t* previous = current + maxRowBytes + bpp;
    std::vector<uint32_t> pixels(static_cast<size_t>(width));
    // The columns x0 to x1, both included, are the part of the picture that falls inside the
    // buffer, whose own origin may lie elsewhere.
    const int32_t x0 = std::max(image.left, 0);
    const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(image.right, width - 1));
    const int32_t y0 = std::max(image.top, 0);

    for (const Pass& pass :
         interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1)) {
      // A pass without columns has no bytes in the data, not even filter bytes: a picture 4 pixels
      // wide skips the second pass, which starts at column 4.
      if (pass.firstColumn >= width) continue;
      // Rounds up: at width 10 the second pass has (10 - 4 + 7) / 8 = 1 pixel per row.
      const int64_t passWidth = (width - pass.firstColumn + pass.columnStep - 1) / pass.columnStep;
      const size_t rowBytes = static_cast<size_t>((bits * passWidth + 7) / 8);
      // Filtering starts afresh in each pass, with a row of zeros above its first row.
      std::memset(previous - bpp, 0, bpp + rowBytes);
      for (int64_t y = pass.firstRow; y < height; y += pass.rowStep) {
        // A plain image can stop after the last row wanted. An interlaced one has to go on, as
        // later passes still bring pixels for the rows above.
        if (!interlaced && y >= sink.Rows()) break;
        const uint8_t filter = inflater.ReadByte();
        if (filter > 4) Invalid();
        inflater.Read(current, rowBytes);
        // Rows outside the buffer are unfiltered too, because the next row is predicted from them.
        PngUnfilterRow(kernels, filter, current, previous, rowBytes, bpp);
        if (y >= y0 && y < sink.Rows()) {
          const int32_t row = static_cast<int32_t>(y);
          if (pass.columnStep == 1) {
            // Converts straight into the image where the sink offers a whole row; otherwise the
            // row goes through `pixels` and Put.
            if (uint32_t* target = sink.WholeRow(row)) {
              ConvertRow(kernels, current, target, static_cast<int>(passWidth));
            } else {
              ConvertRow(kernels, current, pixels.data(), static_cast<int>(passWidth));
              sink.Put(row, pixels.data());
            }
          } else {
            ConvertRow(kernels, current, pixels.data(), static_cast<int>(passWidth));
            uint32_t* target = image.Row(row);
            // Spreads the pass pixels over their columns and leaves those of other passes
            // untouched.
            for (int64_t k = 0; k < passWidth; ++k) {
              const int64_t x = pass.firstColumn + k * pass.columnStep;
              if (x >= x0 && x <= x1) target[x - image.left] = pixels[k];
            }
          }
        }
        // The row just decoded becomes the one above; the older one is overwritten next.
        std::swap(current, previous);
        if (!GFXFile::StepStream(s_)) return false;
      }
    }
    // Must come before FinishChunk, as the end of the compressed data may still lie in a further
    // IDAT. Chunks after the one that holds it are not read.
    inflater.FinishAndCheckAdler();
    source.FinishChunk();
    return true;
  }

 private:
  // bKGD and tRNS colours: a palette index, or one (grey) or three 16-bit samples. The
  // chunk must have exactly that length.
  uint32_t SampleColour(const std::vector<uint8_t>& d) const {
    if (h_.Palette()) {
      if (d.size() != 1) Invalid();
      return table_[d[0]];
    }
    const size_t samples = h_.Colour() ? 3 : 1;
    if (d.size() != 2 * samples) Invalid();
    // Samples are big-endian 16-bit values whatever the depth. At 16 bits the high byte is taken,
    // below that the value sits in the low byte.
    auto byte = [&](size_t i) { return h_.depth == 16 ? d[2 * i] : d[2 * i + 1]; };
    // The table scales small grey depths: value 2 at depth 2 gives 0xAAAAAA.
    if (!h_.Colour()) return table_[byte(0)];
    return static_cast<uint32_t>(byte(0)) << 16 | byte(1) << 8 | byte(2);
  }

  void ConvertRow(const PngKernels& kernels, const uint8_t* row, uint32_t* out, int n) const {
    const int depth = h_.depth;
    if (h_.Colour() && !h_.Palette()) {
      if (h_.colourType == 2 && depth == 8) {
        kernels.rgbRow(row, out, n);
        return;
      }
      // Takes the high byte of each channel and steps over alpha: 16-bit RGBA has step 8 and uses
      // bytes 0, 2 and 4.
      const int step = h_.Channels() * depth / 8, sample = depth / 8;
      for (int k = 0; k < n; ++k, row += step)
        out[k] = static_cast<uint32_t>(row[0]) << 16 | row[sample] << 8 | row[2 * sample];
      return;
    }
    if (depth == 8 && h_.Channels() == 1) {
      Colconv::LUTsd(row, out, n, table_);
      return;
    }
    if (depth >= 8) {  // 16-bit grey, grey with alpha: the (high) grey byte
      const int step = h_.Channels() * depth / 8;
      for (int k = 0; k < n; ++k, row += step) out[k] = table_[row[0]];
      return;
    }
    const int perByte = 8 / depth;
    const unsigned mask = (1u << depth) - 1;
    for (int k = 0; k < n; ++k) {
      // The leftmost pixel sits in the highest bits: at depth 2, pixel 5 is in byte 1 with shift 8
      // - 2 * 2 = 4.
      const int shift = 8 - depth * (k % perByte + 1);
      out[k] = table_[(row[k / perByte] >> shift) & mask];
    }
  }

  TStream* s_;
  // Held by reference, so the header must outlive the reader.
  const Ihdr& h_;
  uint32_t table_[256] = {};
};

// ---------------------------------------------------------------------------------------
// Writing

void WriteChunk(TStream* s, uint32_t type, const uint8_t* data, uint32_t length) {
  uint8_t head[8];
  PutBE32(head, length);
  PutBE32(head + 4, type);
  s->WriteBuffer(head, 8);
  // IEND passes a null pointer with length 0.
  if (length > 0) s->WriteBuffer(data, length);
  uint8_t crc[4];
  PutBE32(crc, Crc32Update(TypeCrc(type), data, length));
  s->WriteBuffer(crc, 4);
}

// Writes the compressed data as IDAT chunks whose lengths are patched when they close;
// a chunk that would pass 2^31-1 bytes is closed and a new one begun.
class IdatWriter : public DeflateSink {
 public:
  // Writes a chunk header at once, so all chunks that belong before the image data must be out
  // already.
  explicit IdatWriter(TStream* s) : s_(s) { Open(); }

  void Write(const uint8_t* data, size_t n) override {
    while (n > 0) {
      // Tested before writing rather than after, so a chunk filled exactly to the limit does not
      // leave an empty one behind it.
      if (length_ == kMaxChunkLength) {
        Close();
        Open();
      }
      const size_t k = std::min<size_t>(n, kMaxChunkLength - length_);
      s_->WriteBuffer(data, static_cast<int64_t>(k));
      crc_ = Crc32Update(crc_, data, k);
      length_ += static_cast<uint32_t>(k);
      data += k;
      n -= k;
    }
  }

  // Needs a stream that can seek: the CRC goes at the end, then the length is patched in and the
  // position restored. The CRC does not cover the length, so patching leaves it valid. There is no
  // destructor to do this; the owner must call it after the last Write.
  void Close() {
    uint8_t b[4];
    PutBE32(b, crc_);
    s_->WriteBuffer(b, 4);
    const int64_t end = s_->Position();
    s_->SetPosition(lengthAt_);
    PutBE32(b, length_);
    s_->WriteBuffer(b, 4);
    s_->SetPosition(end);
  }

 private:
  void Open() {
    lengthAt_ = s_->Position();
    uint8_t head[8] = {0, 0, 0, 0};
    PutBE32(head + 4, kIDAT);
    s_->WriteBuffer(head, 8);
    crc_ = TypeCrc(kIDAT);
    length_ = 0;
  }

  TStream* s_;
  // Position of the open chunk's length field, written as 0 until Close fills it in.
  int64_t lengthAt_ = 0;
  uint32_t length_ = 0;
  uint32_t crc_ = 0;
};

class PNGFile : public GFXFile {
 public:
  PNGFile() : GFXFile("Portable Network Graphics", "*.PNG", 0x80008B, 0, true, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const int64_t start = stream->Position();
    Ihdr h;
    uint8_t sig[8];
    stream->ReadBuffer(sig, 8);
    if (std::memcmp(sig, kSignature, 8) == 0) {
      answer = -1;
      if (desc != nullptr) {
        desc->Clear();
        // ReadHeader reads the signature itself, so it needs the stream back at the start.
        stream->SetPosition(start);
        ReadHeader(stream, h);
        h.Describe(*desc);
        if (h.Readable()) answer = 1;
      }
    }
    if (desc != nullptr && answer != 0) desc->imageCount = answer == 1 ? 1 : 0;
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32* extra,
                  GFXFileDesc* desc) override {
    Ihdr h;
    if (!ReadHeader(stream, h) || !h.Readable()) Invalid();
    // A row is one filter byte plus its packed pixels: 1000 x 1000 in 8-bit RGB makes 3001000
    // bytes, so at least 2907 must still be in the stream.
    const int64_t rawBytes =
        static_cast<int64_t>(h.height) * (1 + (int64_t{h.BitsPerPixel()} * h.width + 7) / 8);
    RequireStreamBytes(stream, rawBytes / kMaxInflateRatio);
    if (desc != nullptr) {
      desc->Clear();
      h.Describe(*desc);
      desc->imageCount = 1;
      desc->interlaced = h.interlace == 1;
    }
    PngReader reader(stream, h);
    reader.LoadColourTable(desc);
    const ChunkHeader idat = reader.ReadAncillaryChunks(extra, desc);
    return reader.DecodeImage(idat, image);
  }

  bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    // An index image selects palette output; without one the buffer is written as 8-bit RGB.
    const bool palette = indices != nullptr;
    const int64_t width = palette ? indices->width : image.Width();
    const int64_t height = palette ? indices->height : image.Height();
    if ((!palette && image.Empty()) || width < 1 || height < 1) Invalid();
    const int depth = palette ? params->bitsPerPixel : 8;
    if (palette &&
        (params->palette == nullptr || (depth != 1 && depth != 2 && depth != 4 && depth != 8)))
      Invalid();

    stream->WriteBuffer(kSignature, 8);
    uint8_t ihdr[13];
    PutBE32(ihdr, static_cast<uint32_t>(width));
    PutBE32(ihdr + 4, static_cast<uint32_t>(height));
    ihdr[8] = static_cast<uint8_t>(depth);
    ihdr[9] = palette ? 3 : 2;
    ihdr[10] = ihdr[11] = 0;
    ihdr[12] = params->interlaced ? 1 : 0;
    WriteChunk(stream, kIHDR, ihdr, 13);
    static constexpr char kSoftware[] = "Software\0Vintoma'";
    WriteChunk(stream, ktEXt, reinterpret_cast<const uint8_t*>(kSoftware), sizeof kSoftware - 1);
    if (palette) {
      // Keeps PLTE between one entry and what the depth can address: 300 colours at depth 4 become
      // 16.
      const int colours = std::clamp<int>(params->colours, 1, 1 << depth);
      WriteChunk(stream, kPLTE, params->palette, static_cast<uint32_t>(colours * 3));
    }
    if (extra != nullptr) {
      const uint32_t c = extra->secondColour;
      // For palette images the top byte of secondColour is the background index. RGB images use
      // the three lower bytes, widened to 16-bit samples with a zero high byte, as SampleColour
      // reads them.
      const uint8_t index = static_cast<uint8_t>(c >> 24);
      const uint8_t samples[6] = {0, static_cast<uint8_t>(c >> 16), 0, static_cast<uint8_t>(c >> 8),
                                  0, static_cast<uint8_t>(c)};
      WriteChunk(stream, kbKGD, palette ? &index : samples, palette ? 1 : 6);
      if (params->transparency) {
        const uint8_t clear = 0;  // alpha 0 for entry 0, where the transparent colour sits
        WriteChunk(stream, ktRNS, palette ? &clear : samples, palette ? 1 : 6);
      }
    }

    IdatWriter idat(stream);
    // The zlib header and the Adler trailer are written here around the Deflater's output, through
    // idat so that they count in its length and CRC.
    static constexpr uint8_t kZlibHeader[2] = {0x78, 0x9C};
    idat.Write(kZlibHeader, 2);
    Deflater deflater(idat,
                      palette ? Deflater::Content::kGeneral : Deflater::Content::kFilteredRows);
    const int bits = palette ? depth : 24;
    const size_t maxRowBytes = static_cast<size_t>((bits * width + 7) / 8);
    // `out` has one more byte than a row, for the filter type in front.
    std::vector<uint8_t> raw(maxRowBytes), above(maxRowBytes), out(maxRowBytes + 1);
    std::vector<uint8_t> gathered(static_cast<size_t>(width));
    std::vector<uint32_t> rgb(static_cast<size_t>(width));

    const bool interlaced = params->interlaced;
    const std::span<const Pass> passes =
        interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
    for (size_t p = 0; p < passes.size(); ++p) {
      const Pass& pass = passes[p];
      // As in reading, a pass without columns writes nothing.
      if (pass.firstColumn < width) {
        const int64_t passWidth =
            (width - pass.firstColumn + pass.columnStep - 1) / pass.columnStep;
        const size_t rowBytes = static_cast<size_t>((bits * passWidth + 7) / 8);
        std::fill(above.begin(), above.end(), 0);
        for (int64_t y = pass.firstRow; y < height; y += pass.rowStep) {
          if (palette) {
            const uint8_t* src = indices->Row(static_cast<int32_t>(y));
            for (int64_t k = 0; k < passWidth; ++k)
              gathered[k] = src[pass.firstColumn + k * pass.columnStep];
            PackIndices(gathered.data(), raw.data(), static_cast<int>(passWidth), depth);
            // Palette rows go out with filter type 0, so `above` plays no part in them.
            out[0] = 0;
            std::memcpy(out.data() + 1, raw.data(), rowBytes);
          } else {
            const uint32_t* src = image.Row(image.top + static_cast<int32_t>(y));
            for (int64_t k = 0; k < passWidth; ++k)
              rgb[k] = src[pass.firstColumn + k * pass.columnStep];
            RGB32BGR24s(rgb.data(), raw.data(), static_cast<int>(passWidth));
            FilterRowAdaptive(raw.data(), above.data(), rowBytes, 3, out.data());
          }
          deflater.Put(out.data(), rowBytes + 1);
          // The filter predicts from the unfiltered row above, so raw is kept and not out.
          std::swap(raw, above);
          if (!interlaced && !StepRow(y, height)) return false;
        }
      }
      // Interlaced output reports once per pass, from 0 to 84.
      if (interlaced && !Step(static_cast<int>(14 * p))) return false;
    }
    // The order counts: Finish completes the compressed data, the checksum follows it big-endian,
    // Close patches the chunk, and only then may IEND be written.
    deflater.Finish();
    uint8_t adler[4];
    PutBE32(adler, deflater.Adler());
    idat.Write(adler, 4);
    idat.Close();
    WriteChunk(stream, kIEND, nullptr, 0);
    return true;
  }

 private:
  static void PackIndices(const uint8_t* indices, uint8_t* out, int n, int depth) {
    switch (depth) {
      case 1:
        Colconv::GetBitsb(indices, out, n, 1);
        break;
      case 2:
        Colconv::GetQBytes(indices, out, n);
        break;
      case 4:
        Colconv::GetHBytes(indices, out, n);
        break;
      // Depth 8, the only other value SaveStream lets through, needs no packing.
      default:
        std::memcpy(out, indices, static_cast<size_t>(n));
        break;
    }
  }
};

}  // namespace

// Built on the first call; every caller gets the same object.
GFXFile& PNGFormat() {
  static PNGFile format;
  return format;
}

}  // namespace rasterkit
