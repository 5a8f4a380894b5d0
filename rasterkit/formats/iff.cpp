// IFF interleaved bitmaps: "ILBM" bit planes (1-8 planes with a colour map, or 24 planes
// of true colour) and "PBM " byte-per-pixel images, uncompressed or ByteRun1 compressed.
#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterkit/colconv.h"
#include "rasterkit/streambuf.h"
#include "output_name.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

constexpr int kBmhdSize = 20;
constexpr uint32_t kCamgHam = 0x800, kCamgHalfBright = 0x80;

uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
// The top byte is widened before the shift because a byte of 0x80 or more shifted left by 24 would
// not fit a signed int.
uint32_t GetBE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBE32(uint8_t* p, uint32_t v) {
  PutBE16(p, static_cast<uint16_t>(v >> 16));
  PutBE16(p + 2, static_cast<uint16_t>(v));
}

// What the chunks before "BODY" say about the picture.
struct IffPicture {
  bool pbm = false;
  bool hasHeader = false;
  // The raw header, stored big-endian and read through the accessors below. It stays all zero, so
  // width and height are 0, until a "BMHD" chunk has been copied in.
  uint8_t bmhd[kBmhdSize] = {};
  std::vector<uint8_t> cmap;  // RGB triples; empty when there is no "CMAP"
  uint32_t camg = 0;
  bool hasBody = false;

  int Width() const { return GetBE16(bmhd); }
  int Height() const { return GetBE16(bmhd + 2); }
  // The origin is signed: stored 0xFFFE reads back as -2.
  int16_t XOrigin() const { return static_cast<int16_t>(GetBE16(bmhd + 4)); }
  int16_t YOrigin() const { return static_cast<int16_t>(GetBE16(bmhd + 6)); }
  int Planes() const { return bmhd[8]; }
  int Masking() const { return bmhd[9]; }
  int Compression() const { return bmhd[10]; }

  bool Supported() const {
    if (!hasHeader || !ImageSizeAllowed(Width(), Height())) return false;
    // Hold-and-modify and half-bright pictures need decoding this reader does not do.
    if (camg & (kCamgHam | kCamgHalfBright)) return false;
    if (Compression() > 1) return false;
    // A PBM row is read as a single line, so a separate mask line has no place in it and such
    // files are refused.
    if (pbm) return Planes() == 8 && Masking() != 1;
    // Up to 8 planes the index fits one byte and the 256-entry colour table; 24 planes carry the
    // colour itself.
    return (Planes() >= 1 && Planes() <= 8) || Planes() == 24;
  }
  // Bytes of one stored line: whole 16-bit words of bits, or even bytes for PBM.
  int64_t LineBytes() const { return pbm ? (Width() + 1) & ~1 : (Width() + 15) / 16 * 2; }
  // A mask is stored as one more line after the colour planes, so 8 planes with a mask take 9
  // lines per row.
  int LinesPerRow() const { return pbm ? 1 : Planes() + (Masking() == 1 ? 1 : 0); }
};

// Reads the "FORM" header and the chunks up to "BODY" (left at the start of its data).
// Chunk lengths are bounded by the FORM, the FORM by the stream. Not an IFF picture:
// EInvalidImage.
IffPicture ReadChunks(TStream* stream) {
  uint8_t head[12];
  stream->ReadBuffer(head, 12);
  IffPicture pic;
  if (std::memcmp(head, "FORM", 4) != 0) throw EInvalidImage();
  if (std::memcmp(head + 8, "PBM ", 4) == 0) {
    pic.pbm = true;
  } else if (std::memcmp(head + 8, "ILBM", 4) != 0) {
    throw EInvalidImage();
  }
  // The FORM length counts from the type word, 4 bytes before the current position. A length
  // reaching past the stream is cut to the stream's end instead of being refused.
  const int64_t formEnd = std::min(stream->Position() - 4 + GetBE32(head + 4), stream->Size());
  int64_t pos = stream->Position();
  while (pos + 8 <= formEnd) {
    uint8_t chunk[8];
    stream->SetPosition(pos);
    stream->ReadBuffer(chunk, 8);
    const int64_t length = GetBE32(chunk + 4);
    // Tested before the length check, so a "BODY" whose length is zero or too large is still
    // accepted. Breaking here leaves the stream on the first data byte, where LoadStream starts
    // decoding.
    if (std::memcmp(chunk, "BODY", 4) == 0) {
      pic.hasBody = true;
      break;
    }
    if (length > formEnd - (pos + 8)) throw EInvalidImage();
    if (std::memcmp(chunk, "BMHD", 4) == 0) {
      if (length < kBmhdSize) throw EInvalidImage();
      stream->ReadBuffer(pic.bmhd, kBmhdSize);
      pic.hasHeader = true;
    } else if (std::memcmp(chunk, "CMAP", 4) == 0) {
      // 768 bytes are 256 triples, which keeps the map within LoadStream's 256-entry table.
      if (length > 768) throw EInvalidImage();
      // An incomplete last triple is dropped: a length of 50 keeps 48 bytes.
      pic.cmap.resize(static_cast<size_t>(length / 3 * 3));
      stream->ReadBuffer(pic.cmap.data(), static_cast<int64_t>(pic.cmap.size()));
    } else if (std::memcmp(chunk, "CAMG", 4) == 0 && length >= 4) {
      uint8_t mode[4];
      stream->ReadBuffer(mode, 4);
      pic.camg = GetBE32(mode);
    }
    // Chunks are padded to even length, so one of 5 bytes advances by 14. The position is computed
    // from the chunk's start, so it does not matter how much of the data a branch has read.
    pos += 8 + length + (length & 1);
  }
  return pic;
}

// ByteRun1: control n >= 0 copies n + 1 bytes, n in -127..-1 repeats the next byte 1 - n
// times, -128 is no operation. Data reaching past the line is damage.
void DecodeLine(StreamBuf& in, uint8_t* line, int64_t length, bool compressed) {
  if (!compressed) {
    in.Read(line, length);
    return;
  }
  for (int64_t i = 0; i < length;) {
    const int8_t n = static_cast<int8_t>(in.GetByte());
    // Uses up the control byte without advancing in the line.
    if (n == -128) continue;
    const int64_t count = n >= 0 ? n + 1 : 1 - n;
    // Checked before anything is written, so neither a copy nor a repeat can run past the line
    // buffer.
    if (count > length - i) throw EInvalidImage();
    if (n >= 0) {
      in.Read(line + i, count);
    } else {
      std::memset(line + i, in.GetByte(), static_cast<size_t>(count));
    }
    i += count;
  }
}

// Appends one ByteRun1 line to out. Bytes gather as literals until a run of three or more
// interrupts them: 5 5 5 5 7 8 becomes FD 05 (four times 5), then 01 07 08 (two literals). Runs of
// two stay among the literals, as a repeat would take two bytes as well.
void EncodeLine(const uint8_t* line, int64_t length, std::vector<uint8_t>& out) {
  int64_t literalStart = 0;
  auto flushLiterals = [&](int64_t end) {
    while (literalStart < end) {
      // A control byte covers at most 128 literals (control 127), so longer stretches are split.
      const int64_t k = std::min<int64_t>(128, end - literalStart);
      out.push_back(static_cast<uint8_t>(k - 1));
      out.insert(out.end(), line + literalStart, line + literalStart + k);
      literalStart += k;
    }
  };
  for (int64_t i = 0; i < length;) {
    int64_t run = 1;
    while (i + run < length && run < 128 && line[i + run] == line[i]) ++run;
    if (run >= 3) {
      flushLiterals(i);
      out.insert(out.end(), {static_cast<uint8_t>(1 - run), line[i]});
      // Literals resume after the run. For a shorter run literalStart stays put, so those bytes go
      // out with the next flush.
      literalStart = i + run;
    }
    i += run;
  }
  flushLiterals(length);
}

// Plane k of a 24-plane picture holds bit k % 8 of red, green, then blue.
uint32_t TrueColourPlaneMask(int k) { return 1u << (k < 8 ? 16 + k : k < 16 ? k : k - 16); }

class LBMFile : public GFXFile {
 public:
  LBMFile() : GFXFile("Amiga IFF", "*.IFF;*.LBM;*.BBM;*.ILB;*.ILBM", 0x8000FF, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const int64_t start = stream->Position();
    uint8_t magic[4];
    stream->ReadBuffer(magic, 4);
    if (std::memcmp(magic, "FORM", 4) == 0) {
      // A "FORM" file first counts as -1; it becomes 1 only if a description is wanted and the
      // header parsed for it turns out to be supported.
      answer = -1;
      if (desc != nullptr) {
        stream->SetPosition(start);
        const IffPicture pic = ReadChunks(stream);
        if (pic.Supported()) answer = 1;
        desc->Clear();
        desc->width = pic.Width();
        desc->height = pic.Height();
        desc->indexed = pic.Planes() <= 8;
        desc->colour = true;
        desc->bitsPerPixel = static_cast<uint8_t>(pic.Planes());
        desc->bitsPerChannel = 8;
        desc->imageCount = answer == 1 ? 1 : 0;
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32* extra,
                  GFXFileDesc* desc) override {
    const IffPicture pic = ReadChunks(stream);
    if (!pic.Supported() || !pic.hasBody) throw EInvalidImage();
    const int planes = pic.Planes();
    // Entries beyond a short colour map stay 0, so pixels using them come out black.
    uint32_t table[256] = {};
    if (planes <= 8) {
      if (!pic.cmap.empty()) {
        for (size_t i = 0; i < pic.cmap.size() / 3; ++i)
          table[i] =
              uint32_t(pic.cmap[3 * i]) << 16 | pic.cmap[3 * i + 1] << 8 | pic.cmap[3 * i + 2];
        if (desc != nullptr && desc->palette != nullptr)
          std::memcpy(desc->palette, pic.cmap.data(), pic.cmap.size());
      } else {
        // Without a colour map the indices are grey levels.
        const uint32_t top = (1u << planes) - 1;
        // Spreads the indices over 0 to 255 with rounding and copies the level into all three
        // channels: with 4 planes, index 5 gives (1275 + 7) / 15 = 85, or 0x555555.
        for (uint32_t i = 0; i <= top; ++i) table[i] = (i * 255 + top / 2) / top * 0x010101;
      }
    }
    if (extra != nullptr) {
      extra->x = pic.XOrigin();
      extra->y = pic.YOrigin();
      // Header bytes 12 and 13 are colour indices, so they mean something only where there is a
      // table.
      if (planes <= 8) {
        extra->firstColour = table[pic.bmhd[12]];
        extra->secondColour = table[pic.bmhd[13]];
      }
    }

    const int32_t w = pic.Width(), height = pic.Height();
    const int64_t lineBytes = pic.LineBytes();
    const bool compressed = pic.Compression() == 1;
    // A ByteRun1 line takes at least two bytes per 128.
    const int64_t minLine = compressed ? (lineBytes + 127) / 128 * 2 : lineBytes;
    // Checks for the smallest possible body before the row buffers are allocated. For 320 x 200
    // with 8 compressed planes, a 40-byte line needs at least 2 bytes, so 200 * 8 * 2 = 3200
    // bytes.
    RequireStreamBytes(stream, int64_t{height} * pic.LinesPerRow() * minLine);

    RowSink sink(image, w, height);
    StreamBuf in(stream, 2048);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    std::vector<uint8_t> indices(static_cast<size_t>(w));
    std::vector<uint32_t> pixels(static_cast<size_t>(w));
    for (int32_t y = 0; y < sink.Rows(); ++y) {
      if (pic.pbm) {
        DecodeLine(in, line.data(), lineBytes, compressed);
        Colconv::LUTsd(line.data(), pixels.data(), w, table);
      } else {
        // Each plane supplies only one bit per pixel, so every row is built up from zero.
        std::fill(indices.begin(), indices.end(), 0);
        std::fill(pixels.begin(), pixels.end(), 0);
        for (int p = 0; p < planes; ++p) {
          DecodeLine(in, line.data(), lineBytes, compressed);
          if (planes == 24) {
            Colconv::SetBitsd(line.data(), pixels.data(), w, TrueColourPlaneMask(p));
          } else {
            // Plane p supplies bit p of the index: a pixel set in planes 0 and 2 only has index 5.
            Colconv::SetBitsb(line.data(), indices.data(), w, static_cast<uint8_t>(1 << p));
          }
        }
        // The mask is not used, but its line must be decoded to move the input on; otherwise the
        // next row's first plane would be read from it.
        if (pic.Masking() == 1) DecodeLine(in, line.data(), lineBytes, compressed);
        if (planes <= 8) Colconv::LUTsd(indices.data(), pixels.data(), w, table);
      }
      sink.Put(y, pixels.data());
      if (!StepRow(y, sink.Rows())) return false;
    }
    return true;
  }

  bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    const int bits = params->bitsPerPixel;
    // Up to 8 bits the pixels come from indices, at 24 bits from image; any other depth or a
    // mismatched source is refused before anything is written.
    if ((bits <= 8) != (indices != nullptr) || bits < 1 || (bits > 8 && bits != 24))
      throw EInvalidImage();
    const int32_t w = indices != nullptr ? indices->width : image.Width();
    const int32_t height = indices != nullptr ? indices->height : image.Height();
    RequireImageSize(w, height);
    const bool pbm = bits == 8 && OutputNameEndsWith(stream, ".LBM");

    // Lengths are patched relative to this position, so the picture need not begin at the start of
    // the stream.
    const int64_t start = stream->Position();
    uint8_t head[48] = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    std::memcpy(head + 8, pbm ? "PBM " : "ILBM", 4);
    std::memcpy(head + 12, "BMHD", 4);
    PutBE32(head + 16, kBmhdSize);
    uint8_t* bmhd = head + 20;
    PutBE16(bmhd, static_cast<uint16_t>(w));
    PutBE16(bmhd + 2, static_cast<uint16_t>(height));
    PutBE16(bmhd + 4, static_cast<uint16_t>(extra != nullptr ? extra->x : 0));
    PutBE16(bmhd + 6, static_cast<uint16_t>(extra != nullptr ? extra->y : 0));
    bmhd[8] = static_cast<uint8_t>(bits);
    // Lines are always written compressed. Byte 9 stays 0, meaning no mask line follows the
    // planes.
    bmhd[10] = 1;
    if (bits <= 8 && extra != nullptr) {
      bmhd[12] = static_cast<uint8_t>(extra->firstColour >> 24);
      bmhd[13] = static_cast<uint8_t>(extra->secondColour >> 24);
    }
    bmhd[14] = bmhd[15] = 1;
    PutBE16(bmhd + 16, static_cast<uint16_t>(w));
    PutBE16(bmhd + 18, static_cast<uint16_t>(height));
    stream->WriteBuffer(head, 40);
    if (bits <= 8) {
      // One triple for each possible index: 4 bits give 48 bytes. The size is even at every depth,
      // so no pad byte is needed.
      const uint32_t mapBytes = 3u << bits;
      uint8_t chunk[8] = {'C', 'M', 'A', 'P'};
      PutBE32(chunk + 4, mapBytes);
      stream->WriteBuffer(chunk, 8);
      stream->WriteBuffer(params->palette, mapBytes);
    }
    const uint8_t body[8] = {'B', 'O', 'D', 'Y', 0, 0, 0, 0};
    stream->WriteBuffer(body, 8);
    const int64_t bodyStart = stream->Position();

    const int64_t lineBytes = pbm ? (w + 1) & ~1 : (w + 15) / 16 * 2;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
      out.clear();
      if (pbm) {
        // Clears the padding byte that an odd width leaves at the end of the line.
        std::fill(line.begin(), line.end(), 0);
        std::memcpy(line.data(), indices->Row(y), static_cast<size_t>(w));
        EncodeLine(line.data(), lineBytes, out);
      } else {
        for (int p = 0; p < bits; ++p) {
          std::fill(line.begin(), line.end(), 0);
          if (bits == 24) {
            Colconv::GetBitsd(image.Row(image.top + y), line.data(), w, TrueColourPlaneMask(p));
          } else {
            Colconv::GetBitsb(indices->Row(y), line.data(), w, static_cast<uint8_t>(1 << p));
          }
          // Each line is encoded on its own, so no run crosses into the next one, which DecodeLine
          // would reject.
          EncodeLine(line.data(), lineBytes, out);
        }
      }
      stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
      // Stopping here leaves both the "FORM" and "BODY" lengths at zero, as they are filled in
      // only after the last row.
      if (!StepRow(y, height)) return false;
    }
    // The chunk length is the data's; the pad byte of an odd length follows outside it.
    const int64_t bodyLength = stream->Position() - bodyStart;
    if (bodyLength % 2 != 0) {
      const uint8_t pad = 0;
      stream->WriteBuffer(&pad, 1);
    }
    const int64_t end = stream->Position();
    // The FORM length has 32 bits. The body is smaller than the FORM, so this one check covers
    // both lengths.
    if (end - start - 8 > UINT32_MAX) throw EInvalidImage();
    uint8_t size[4];
    PutBE32(size, static_cast<uint32_t>(bodyLength));
    stream->SetPosition(bodyStart - 4);
    stream->WriteBuffer(size, 4);
    // Leaves out the "FORM" tag and the length field itself but includes the pad byte, unlike the
    // body's length.
    PutBE32(size, static_cast<uint32_t>(end - start - 8));
    stream->SetPosition(start + 4);
    stream->WriteBuffer(size, 4);
    // Returns to the end so that whatever the caller writes next follows the picture.
    stream->SetPosition(end);
    return true;
  }
};

}  // namespace

GFXFile& LBMFormat() {
  static LBMFile format;
  return format;
}

}  // namespace rasterkit
