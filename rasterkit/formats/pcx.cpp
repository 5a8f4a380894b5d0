// PC PaintBrush files: run-length encoded bit planes (1 bit, 1-4 planes), 256-colour
// images with the palette at the end, and 24-bit images as three byte planes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterkit/colconv.h"
#include "rasterkit/streambuf.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Reads and writes PCX images. Loading checks the 128-byte header, builds a colour table from the
// palette at the end of the stream or from the 16 entries in the header, then expands one row of
// plane lines at a time and turns it into pixel words for a RowSink. Saving runs the other way:
// header, then each row's plane lines padded to an even length and encoded, then the palette tail
// for 8-bit images. The palette comes last in the file but is needed for the first row, so loading
// seeks to the end and back before it decodes.
constexpr int kHeaderSize = 128;
constexpr int kPaletteTail = 769;  // marker byte 12 and 256 RGB entries at the end of the file
constexpr uint8_t kPaletteMarker = 12;

// The accessors pick little-endian fields out of the raw bytes by offset, so neither struct
// padding nor the machine's byte order matters.
struct PcxHeader {
  uint8_t raw[kHeaderSize];

  uint8_t Manufacturer() const { return raw[0]; }
  uint8_t Encoding() const { return raw[2]; }
  uint8_t Bits() const { return raw[3]; }
  int64_t XMin() const { return GetLE16(raw + 4); }
  int64_t YMin() const { return GetLE16(raw + 6); }
  // Both corners are inclusive, hence the +1: 10 to 19 is 10 pixels. In 64 bits, swapped corners
  // give zero or a negative number instead of wrapping to a large one.
  int64_t Width() const { return int64_t{GetLE16(raw + 8)} - XMin() + 1; }
  int64_t Height() const { return int64_t{GetLE16(raw + 10)} - YMin() + 1; }
  const uint8_t* Palette() const { return raw + 16; }
  uint8_t Planes() const { return raw[65]; }
  int64_t BytesPerLine() const { return GetLE16(raw + 66); }
  uint16_t PaletteType() const { return GetLE16(raw + 68); }

  // One-bit planes combine into an index and a single 8-bit plane already is one; of the supported
  // layouts only three 8-bit planes hold direct colour.
  bool Indexed() const { return Bits() == 1 || Planes() == 1; }
  bool Supported() const {
    const bool layout = (Bits() == 8 && (Planes() == 1 || Planes() == 3)) ||
                        (Bits() == 1 && Planes() >= 1 && Planes() <= 4);
    if (Encoding() != 1 || !layout || !ImageSizeAllowed(Width(), Height())) return false;
    // A line must cover every pixel, because the converters in LoadStream read that far: 10 pixels
    // need 2 bytes at 1 bit and 10 bytes at 8. Longer, padded lines pass.
    return BytesPerLine() >= (Bits() == 1 ? (Width() + 7) / 8 : Width());
  }
};

// Reads one row's plane lines; a run may not reach into the next row.
void DecodeRow(StreamBuf& in, uint8_t* line, int64_t length) {
  // The length spans all planes of the row, so a run may cross from one plane into the next.
  for (int64_t i = 0; i < length;) {
    const uint8_t b = in.GetByte();
    if (b < 0xC0) {
      line[i++] = b;
      continue;
    }
    // The low six bits are the count: 0xC5 followed by 7 gives five sevens. A count of 0 uses up
    // its value byte and writes nothing.
    const int64_t count = b & 0x3F;
    if (count > length - i) throw EInvalidImage();
    std::memset(line + i, in.GetByte(), static_cast<size_t>(count));
    i += count;
  }
}

// Encodes one plane line: runs in chunks of at most 63; short runs of small values as
// literals.
void EncodeLine(const uint8_t* line, int64_t length, std::vector<uint8_t>& out) {
  for (int64_t i = 0; i < length;) {
    const uint8_t v = line[i];
    int64_t run = 1;
    while (i + run < length && line[i + run] == v) ++run;
    i += run;
    // Stops at 63 or less, so at least one value is left for the code below: a run of 130 becomes
    // 63, 63 and 4.
    for (; run >= 64; run -= 63) out.insert(out.end(), {0xFF, v});
    // Values from 0xC0 up need the run form even when single, since DecodeRow would take the bare
    // byte for a count. Two equal small values cost two bytes either way.
    if (run > 2 || v >= 0xC0) {
      out.insert(out.end(), {static_cast<uint8_t>(0xC0 | run), v});
    } else {
      out.insert(out.end(), static_cast<size_t>(run), v);
    }
  }
}

class PCXFile : public GFXFile {
 public:
  PCXFile() : GFXFile("PC PaintBrush PCX", "*.PCX", 0x800089, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    PcxHeader h;
    stream->ReadBuffer(h.raw, kHeaderSize);
    // For any other first byte the answer stays as the caller set it; -1 marks a PCX header whose
    // layout LoadStream would refuse.
    if (h.Manufacturer() == 10) {
      answer = h.Supported() ? 1 : -1;
      if (desc != nullptr) {
        desc->Clear();
        desc->width = static_cast<int32_t>(h.Width());
        desc->height = static_cast<int32_t>(h.Height());
        desc->indexed = h.Indexed();
        desc->colour = !(h.Indexed() && h.PaletteType() == 2);
        desc->bitsPerPixel = static_cast<uint8_t>(h.Planes() * h.Bits());
        desc->bitsPerChannel = 8;
        desc->imageCount = answer == 1 ? 1 : 0;
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32* extra,
                  GFXFileDesc* desc) override {
    // The image may begin in the middle of a stream, so the way back to the rows is measured from
    // here.
    const int64_t start = stream->Position();
    PcxHeader h;
    stream->ReadBuffer(h.raw, kHeaderSize);
    if (h.Manufacturer() != 10 || !h.Supported()) throw EInvalidImage();
    if (extra != nullptr) {
      extra->x = static_cast<int16_t>(h.XMin());
      extra->y = static_cast<int16_t>(h.YMin());
    }
    const int32_t w = static_cast<int32_t>(h.Width());
    const int32_t height = static_cast<int32_t>(h.Height());
    const int64_t bpl = h.BytesPerLine();
    const int64_t rowBytes = bpl * h.Planes();

    uint32_t table[256] = {};
    if (h.Bits() == 8 && h.Planes() == 1) {
      // Header and palette tail must both fit without overlapping.
      if (stream->Size() - start < kHeaderSize + kPaletteTail) throw EInvalidImage();
      stream->Seek(-kPaletteTail, SeekOrigin::End);
      uint8_t tail[kPaletteTail];
      stream->ReadBuffer(tail, kPaletteTail);
      if (tail[0] != kPaletteMarker) throw EInvalidImage();
      FillTable(tail + 1, 256, table);
      GivePalette(table, 256, desc);
      stream->SetPosition(start + kHeaderSize);
    } else if (h.Bits() == 1) {
      FillTable(h.Palette(), 16, table);
      // Monochrome files often carry no usable palette: black and white then.
      if (h.Planes() == 1 && table[0] == table[1]) {
        table[0] = 0;
        table[1] = 0xFFFFFF;
      }
      // Handed over after the black and white correction, so the caller sees the colours the
      // pixels get.
      GivePalette(table, 16, desc);
    }
    // Each row takes at least one two-byte run per 63 bytes.
    RequireStreamBytes(stream, height * ((rowBytes + 62) / 63) * 2);

    RowSink sink(image, w, height);
    // Buffered reading begins only now that the stream stands at the first row.
    StreamBuf in(stream, 2048);
    std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
    std::vector<uint8_t> indices(static_cast<size_t>(w));
    std::vector<uint32_t> pixels(static_cast<size_t>(w));
    for (int32_t y = 0; y < sink.Rows(); ++y) {
      DecodeRow(in, line.data(), rowBytes);
      if (h.Bits() == 1) {
        // Each plane contributes only its own bit, so the indices start from zero: a pixel set in
        // planes 0 and 2 gets index 5.
        std::fill(indices.begin(), indices.end(), 0);
        for (int p = 0; p < h.Planes(); ++p)
          Colconv::SetBitsb(line.data() + p * bpl, indices.data(), w, static_cast<uint8_t>(1 << p));
        Colconv::LUTsd(indices.data(), pixels.data(), w, table);
      } else if (h.Planes() == 1) {
        Colconv::LUTsd(line.data(), pixels.data(), w, table);
      } else {
        // The planes lie bpl bytes apart, not w, because lines may carry padding.
        Colconv::RGB32(line.data(), line.data() + bpl, line.data() + 2 * bpl, pixels.data(), w);
      }
      sink.Put(y, pixels.data());
      if (!StepRow(y, sink.Rows())) return false;
    }
    return true;
  }

  bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    const int bits = params->bitsPerPixel;
    const int32_t w = indices != nullptr ? indices->width : image.Width();
    const int32_t height = indices != nullptr ? indices->height : image.Height();
    // Up to 8 bits the pixels come from the index image, at 24 from the buffer; a mismatch is
    // refused.
    if ((bits <= 8) != (indices != nullptr) || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
      throw EInvalidImage();
    const int64_t x0 = extra != nullptr ? extra->x : 0;
    const int64_t y0 = extra != nullptr ? extra->y : 0;
    // The header keeps both corners in unsigned 16-bit fields.
    if (x0 < 0 || y0 < 0 || x0 + w - 1 > 0xFFFF || y0 + height - 1 > 0xFFFF) throw EInvalidImage();
    RequireImageSize(w, height);

    // Four bits are stored as four 1-bit planes, 24 bits as three 8-bit ones.
    const int planes = bits == 24 ? 3 : bits == 8 ? 1 : bits;
    const int64_t unpadded = bits <= 4 ? (w + 7) / 8 : w;
    const int64_t bpl = (unpadded + 1) & ~int64_t{1};  // lines are a whole number of words
    // The header's 16-bit field cannot hold the padded line of 65535 bytes.
    if (bpl > 0xFFFF) throw EInvalidImage();
    uint8_t head[kHeaderSize] = {10, 5, 1, static_cast<uint8_t>(bits <= 4 ? 1 : 8)};
    PutLE16(head + 4, static_cast<uint16_t>(x0));
    PutLE16(head + 6, static_cast<uint16_t>(y0));
    PutLE16(head + 8, static_cast<uint16_t>(x0 + w - 1));
    PutLE16(head + 10, static_cast<uint16_t>(y0 + height - 1));
    PutLE16(head + 12, 100);
    PutLE16(head + 14, 100);
    // The first 16 entries go into the header, where loading finds them for 1-bit planes.
    if (bits <= 8) std::memcpy(head + 16, params->palette, 48);
    head[65] = static_cast<uint8_t>(planes);
    PutLE16(head + 66, static_cast<uint16_t>(bpl));
    PutLE16(head + 68, 1);
    stream->WriteBuffer(head, kHeaderSize);

    std::vector<uint8_t> line(static_cast<size_t>(bpl));
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
      out.clear();
      for (int p = 0; p < planes; ++p) {
        // Clears the padding, which would otherwise keep bytes of the plane before.
        std::fill(line.begin(), line.end(), 0);
        if (bits <= 4) {
          Colconv::GetBitsb(indices->Row(y), line.data(), w, static_cast<uint8_t>(1 << p));
        } else if (bits == 8) {
          std::memcpy(line.data(), indices->Row(y), static_cast<size_t>(w));
        } else {
          const uint32_t* row = image.Row(image.top + y);
          // Planes go out as red, green, blue: shifts 16, 8 and 0.
          const int shift = 16 - 8 * p;
          for (int32_t x = 0; x < w; ++x) line[x] = static_cast<uint8_t>(row[x] >> shift);
        }
        // Encoding plane by plane means no run crosses a plane border, although DecodeRow would
        // accept one.
        EncodeLine(line.data(), bpl, out);
      }
      stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
      if (!StepRow(y, height)) return false;
    }
    // The tail must be the last thing written, since loading finds it by counting back from the
    // end.
    if (bits == 8) {
      stream->WriteBuffer(&kPaletteMarker, 1);
      stream->WriteBuffer(params->palette, 768);
    }
    return true;
  }

 private:
  // Packs RGB triples as 0x00RRGGBB: 1, 2, 3 becomes 0x010203.
  static void FillTable(const uint8_t* rgb, int n, uint32_t* table) {
    for (int i = 0; i < n; ++i)
      table[i] = uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
  }
  static void GivePalette(const uint32_t* table, int n, GFXFileDesc* desc) {
    if (desc == nullptr || desc->palette == nullptr) return;
    for (int i = 0; i < n; ++i) {
      desc->palette[3 * i] = static_cast<uint8_t>(table[i] >> 16);
      desc->palette[3 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
      desc->palette[3 * i + 2] = static_cast<uint8_t>(table[i]);
    }
  }
};

}  // namespace

// Built on the first call and shared by all callers.
GFXFile& PCXFormat() {
  static PCXFile format;
  return format;
}

}  // namespace rasterkit
