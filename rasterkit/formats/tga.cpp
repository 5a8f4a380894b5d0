// Targa files: colour-mapped, true-colour and grey images, uncompressed or run-length
// encoded, in every orientation; written run-length encoded with the version 2 footer.
#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterkit/colconv.h"
#include "rasterkit/streambuf.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Recognises, decodes and writes Targa images through one TGAFile object. Loading reads the
// 18-byte header into a TgaHeader, goes on only if Accepted agrees, fills a 256-entry lookup table
// and then takes each row through TgaStream, ToPixels and a RowSink that clips it to the target.
// Saving builds its own header and hands each row to EncodeRow separately, so no packet it writes
// crosses a row. The stream is read strictly in file order: header, ID, colour map, pixels.
constexpr int kHeaderSize = 18;
constexpr int kFooterSize = 26;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // with its zero byte: 18 bytes
constexpr uint8_t kRightToLeft = 0x10, kTopToBottom = 0x20, kInterleaved = 0xC0;
enum Kind { kMapped = 1, kTrueColour = 2, kGrey = 3 };

// The fields are decoded on demand from the raw little-endian bytes, so reading into raw is all
// the set-up needed.
struct TgaHeader {
  uint8_t raw[kHeaderSize];

  uint8_t IdLength() const { return raw[0]; }
  uint8_t MapType() const { return raw[1]; }
  uint8_t ImageType() const { return raw[2]; }
  // Masking with 7 drops the 8 that marks run-length coding: types 9, 10 and 11 give 1, 2 and 3,
  // like their uncompressed forms.
  int Kind() const { return raw[2] & 7; }
  bool Rle() const { return raw[2] >= 9; }
  int MapFirst() const { return GetLE16(raw + 3); }
  int MapLength() const { return GetLE16(raw + 5); }
  int MapEntryBits() const { return raw[7]; }
  int XOrigin() const { return GetLE16(raw + 8); }
  int YOrigin() const { return GetLE16(raw + 10); }
  int Width() const { return GetLE16(raw + 12); }
  int Height() const { return GetLE16(raw + 14); }
  int Depth() const { return raw[16]; }
  uint8_t Descriptor() const { return raw[17]; }
  // Rounds up to whole bytes: 15 bits take 2 bytes, and mapped or grey depths of 1 to 8 take a
  // full byte per pixel rather than packed bits.
  int PixelBytes() const { return (Depth() + 7) / 8; }

  bool Accepted() const {
    const uint8_t t = ImageType();
    if (MapType() > 1 || !(t == 1 || t == 2 || t == 3 || t == 9 || t == 10 || t == 11))
      return false;
    if (!ImageSizeAllowed(Width(), Height())) return false;
    const int d = Depth(), e = MapEntryBits();
    switch (Kind()) {
      case kMapped:
        // The map has to end inside LoadStream's 256-entry table, because ReadColourMap stores at
        // MapFirst() + i without a check of its own: 16 + 240 passes, 17 + 240 does not.
        return MapFirst() + MapLength() <= 256 && d >= 1 && d <= 8 &&
               (e == 15 || e == 16 || e == 24 || e == 32);
      case kTrueColour:
        return d == 15 || d == 16 || d == 24 || d == 32;
      default:
        return d >= 1 && d <= 8;
    }
  }
};

// Pixel reader over a StreamBuf that also undoes the run-length packets, which may run
// on from one row into the next.
class TgaStream : public StreamBuf {
 public:
  TgaStream(TStream* stream, int pixelBytes, bool rle)
      : StreamBuf(stream, 2048), pixelBytes_(pixelBytes), rle_(rle) {}

  // Reads n pixels of pixelBytes bytes each into dest.
  void ReadPixels(uint8_t* dest, int64_t n) {
    if (!rle_) {
      Read(dest, n * pixelBytes_);
      return;
    }
    while (n > 0) {
      // A new header is read only once the last packet is used up. With rows of two pixels, a
      // header of 0x82 sets packet_ to -3; the first row takes two repetitions and leaves -1 for
      // the next call.
      if (packet_ == 0) {
        const uint8_t head = GetByte();
        if (head & 0x80) {
          // The repeated pixel is stored once in the file, so it is kept in a member for later
          // calls that finish the packet.
          Read(held_, pixelBytes_);
          packet_ = -((head & 0x7F) + 1);
        } else {
          packet_ = head + 1;
        }
      }
      int64_t k;
      if (packet_ > 0) {
        k = std::min<int64_t>(n, packet_);
        Read(dest, k * pixelBytes_);
        packet_ -= static_cast<int>(k);
      } else {
        k = std::min<int64_t>(n, -packet_);
        for (int64_t i = 0; i < k; ++i)
          std::memcpy(dest + i * pixelBytes_, held_, static_cast<size_t>(pixelBytes_));
        packet_ += static_cast<int>(k);
      }
      dest += k * pixelBytes_;
      n -= k;
    }
  }

 private:
  const int pixelBytes_;
  const bool rle_;
  int packet_ = 0;  // > 0 literal pixels left, < 0 repetitions of held_ left
  uint8_t held_[4] = {};
};

// Bit 15 of a 16-bit Targa pixel is an attribute bit, not part of the colour.
uint32_t Pixel15(const uint8_t* p) { return Colconv::RGB15RGB32(GetLE16(p)); }

// Widens n raw pixels of the file's layout into pixel words.
void ToPixels(const TgaHeader& h, const uint8_t* raw, uint32_t* out, int n, const uint32_t* table) {
  // Mapped and grey pixels are single bytes used directly as indices, so the table needs all 256
  // entries even when the depth is below 8.
  if (h.Kind() != kTrueColour) {
    Colconv::LUTsd(raw, out, n, table);
    return;
  }
  switch (h.PixelBytes()) {
    case 2:
      for (int i = 0; i < n; ++i) out[i] = Pixel15(raw + 2 * i);
      break;
    case 3:
      RGB24RGB32s(raw, out, n);
      break;
    default:
      // The fourth byte is masked off to leave a 0x00RRGGBB word.
      for (int i = 0; i < n; ++i) out[i] = GetLE32(raw + 4 * i) & 0xFFFFFF;
      break;
  }
}

// The colour map: entries of 2, 3 or 4 bytes from the first-entry index on.
void ReadColourMap(const TgaHeader& h, TStream* stream, uint32_t* table) {
  const int entryBytes = (h.MapEntryBits() + 7) / 8;
  std::vector<uint8_t> map(static_cast<size_t>(h.MapLength() * entryBytes));
  stream->ReadBuffer(map.data(), static_cast<int64_t>(map.size()));
  for (int i = 0; i < h.MapLength(); ++i) {
    const uint8_t* e = map.data() + i * entryBytes;
    // Entries below MapFirst() keep what the caller put there, which is zero from LoadStream.
    // Longer entries are stored blue first, and a fourth byte is ignored.
    table[h.MapFirst() + i] =
        entryBytes == 2 ? Pixel15(e) : uint32_t(e[2]) << 16 | e[1] << 8 | e[0];
  }
}

// Targa run-length coding of one row: repeat packets for runs of three or more, literal
// packets for the rest; the 1 or 2 pixels a long run leaves after whole packets join the
// following literal packet, or form a repeat packet of their own at the row's end.
void EncodeRow(const uint32_t* px, int32_t w, int pixelBytes, std::vector<uint8_t>& out) {
  // One-byte pixels are palette indices held in the low byte; otherwise the word goes out as blue,
  // green, red.
  auto putPixel = [&](uint32_t v) {
    if (pixelBytes == 1) {
      out.push_back(static_cast<uint8_t>(v));
    } else {
      out.insert(out.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                             static_cast<uint8_t>(v >> 16)});
    }
  };
  auto repeat = [&](int32_t count, uint32_t v) {
    out.push_back(static_cast<uint8_t>(0x80 + count - 1));
    putPixel(v);
  };
  // First pixel not yet written; everything from here up to i is waiting for a literal packet.
  int32_t literalStart = 0;
  auto flushLiterals = [&](int32_t end) {
    while (literalStart < end) {
      // A packet header counts at most 128 pixels, stored less one: 300 waiting pixels become
      // packets of 128, 128 and 44.
      const int32_t k = std::min(128, end - literalStart);
      out.push_back(static_cast<uint8_t>(k - 1));
      for (int32_t i = 0; i < k; ++i) putPixel(px[literalStart + i]);
      literalStart += k;
    }
  };
  for (int32_t i = 0; i < w;) {
    int32_t run = 1;
    while (i + run < w && px[i + run] == px[i]) ++run;
    // Short runs leave literalStart where it is, so they join the literals gathered around them.
    if (run < 3) {
      i += run;
      continue;
    }
    // Waiting literals precede the run in the row, so they must go out before its repeat packets.
    flushLiterals(i);
    // A run of 130 gives one full packet and leaves 2 pixels; a run of 131 leaves 3, which get a
    // repeat packet below.
    for (; run >= 128; run -= 128, i += 128) repeat(128, px[i]);
    if (run >= 3 || (run > 0 && i + run == w)) {
      repeat(run, px[i]);
      i += run;
      run = 0;
    }
    literalStart = i;  // a remainder of 1 or 2 pixels opens the next literal packet
    i += run;
  }
  flushLiterals(w);
}

class TGAFile : public GFXFile {
 public:
  TGAFile() : GFXFile("TrueVision Targa", "*.TGA", 0x800080, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const int64_t start = stream->Position();
    // 44 is the header and footer together, 18 + 26 bytes; a shorter stream is judged by its
    // header alone.
    if (stream->Size() - start > 44) {
      uint8_t footer[kFooterSize];
      stream->Seek(-kFooterSize, SeekOrigin::End);
      stream->ReadBuffer(footer, kFooterSize);
      if (std::memcmp(footer + 8, kSignature, sizeof kSignature) == 0) answer = -1;
      // The footer check moved to the end of the stream, and the header has to be read from where
      // probing began.
      stream->SetPosition(start);
    }
    TgaHeader h;
    stream->ReadBuffer(h.raw, kHeaderSize);
    // An answer of 1 means LoadStream accepts the header; -1 marks a file recognised as Targa that
    // it refuses, either for interleaving or because only the footer matched. When neither test
    // succeeds, the caller's value stays.
    if (h.Accepted()) answer = h.Descriptor() & kInterleaved ? -1 : 1;
    if (answer != 0 && desc != nullptr) {
      desc->Clear();
      desc->width = h.Width();
      desc->height = h.Height();
      desc->colour = h.Kind() != kGrey;
      desc->indexed = h.Kind() == kMapped;
      desc->bitsPerPixel = static_cast<uint8_t>(h.Depth());
      // Colour depth is split over three channels and capped at 8: 16 bits give 5, and 32 bits
      // give 8 rather than 10.
      desc->bitsPerChannel =
          static_cast<uint8_t>(h.Kind() == kMapped       ? std::min(h.MapEntryBits() / 3, 8)
                               : h.Kind() == kTrueColour ? std::min(h.Depth() / 3, 8)
                                                         : h.Depth());
      desc->interlaced = (h.Descriptor() & kInterleaved) != 0;
      desc->imageCount = answer == 1 ? 1 : 0;
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32* extra,
                  GFXFileDesc* desc) override {
    TgaHeader h;
    stream->ReadBuffer(h.raw, kHeaderSize);
    if (!h.Accepted() || (h.Descriptor() & kInterleaved)) throw EInvalidImage();
    stream->Seek(h.IdLength(), SeekOrigin::Current);

    uint32_t table[256] = {};
    if (h.MapType() == 1 && h.Kind() == kMapped) {
      ReadColourMap(h, stream, table);
    } else if (h.MapType() == 1) {
      // A map that the pixels do not use still lies before them, so its bytes must be skipped.
      stream->Seek(int64_t{h.MapLength()} * ((h.MapEntryBits() + 7) / 8), SeekOrigin::Current);
    }
    if (h.Kind() == kGrey) {
      const uint32_t top = (1u << h.Depth()) - 1;
      // Spreads the grey levels over 0..255 and copies each into all three channels: at depth 4,
      // level 5 becomes 5 * 255 / 15 = 85, or 0x555555.
      for (uint32_t i = 0; i <= top; ++i) table[i] = (i * 255 / std::max(top, 1u)) * 0x010101;
    }
    if (h.Kind() == kMapped && desc != nullptr && desc->palette != nullptr) {
      // The caller's palette must have room for three bytes per entry, 768 at depth 8, in red,
      // green, blue order.
      for (int i = 0; i < 1 << h.Depth(); ++i) {
        desc->palette[3 * i] = static_cast<uint8_t>(table[i] >> 16);
        desc->palette[3 * i + 1] = static_cast<uint8_t>(table[i] >> 8);
        desc->palette[3 * i + 2] = static_cast<uint8_t>(table[i]);
      }
    }
    if (extra != nullptr) {
      // The header words are reinterpreted as signed, so 0xFFFF becomes -1.
      extra->x = static_cast<int16_t>(h.XOrigin());
      extra->y = static_cast<int16_t>(h.YOrigin());
    }

    const int32_t w = h.Width(), height = h.Height();
    const int pb = h.PixelBytes();
    // Widened before multiplying, as the product of two 16-bit sizes need not fit an int32. The
    // size check that follows comes before the sink, so a header without enough data behind it
    // allocates no image.
    const int64_t pixels = int64_t{w} * height;
    // A repeat packet holds at most 128 pixels.
    RequireStreamBytes(stream, h.Rle() ? (pixels + 127) / 128 * (1 + pb) : pixels * pb);

    RowSink sink(image, w, height);
    const int32_t count = sink.Rows();
    TgaStream in(stream, pb, h.Rle());
    std::vector<uint8_t> raw(static_cast<size_t>(w) * pb);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    const bool topDown = (h.Descriptor() & kTopToBottom) != 0;
    if (!topDown) {
      // Bottom-up files begin with the lowest rows, which may lie below the target. They are still
      // decoded, since run-length data can't be skipped by offset: with height 10 and count 6,
      // four rows are dropped and the next lands on row 5.
      for (int32_t i = count; i < height; ++i) in.ReadPixels(raw.data(), w);
    }
    for (int32_t i = 0; i < count; ++i) {
      in.ReadPixels(raw.data(), w);
      ToPixels(h, raw.data(), row.data(), w, table);
      if (h.Descriptor() & kRightToLeft) std::reverse(row.begin(), row.end());
      sink.Put(topDown ? i : count - 1 - i, row.data());
      // Stopping here leaves the remaining rows cleared, because the sink was made with the
      // default any-order mode.
      if (!StepRow(i, count)) return false;
    }
    return true;
  }

  bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    const int bits = params->bitsPerPixel;
    // Indices must be given for 8 bits and must be absent for 24; other depths are refused before
    // anything is written.
    if ((bits == 8) != (indices != nullptr) || (bits != 8 && bits != 24)) throw EInvalidImage();
    const int32_t w = indices != nullptr ? indices->width : image.Width();
    const int32_t height = indices != nullptr ? indices->height : image.Height();
    RequireImageSize(w, height);

    // The ID length of 8 must match the bytes written right after the header, terminating zero
    // included, as LoadStream skips by this count.
    uint8_t head[kHeaderSize] = {8};
    if (bits == 8) {
      head[1] = 1;
      head[2] = 9;
      PutLE16(head + 5, 256);
      head[7] = 24;
    } else {
      head[2] = 10;
    }
    PutLE16(head + 8, static_cast<uint16_t>(extra != nullptr ? extra->x : 0));
    PutLE16(head + 10, static_cast<uint16_t>(extra != nullptr ? extra->y : 0));
    PutLE16(head + 12, static_cast<uint16_t>(w));
    PutLE16(head + 14, static_cast<uint16_t>(height));
    head[16] = static_cast<uint8_t>(bits);
    head[17] = kTopToBottom;
    stream->WriteBuffer(head, kHeaderSize);
    stream->WriteBuffer("VINTOMA", 8);
    if (bits == 8) {
      uint8_t map[768];
      for (int i = 0; i < 256; ++i) {
        // The palette is held red first, while the file's map entries are blue first.
        map[3 * i] = params->palette[3 * i + 2];
        map[3 * i + 1] = params->palette[3 * i + 1];
        map[3 * i + 2] = params->palette[3 * i];
      }
      stream->WriteBuffer(map, sizeof map);
    }

    std::vector<uint32_t> px(static_cast<size_t>(w));
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height; ++y) {
      if (indices != nullptr) {
        std::copy(indices->Row(y), indices->Row(y) + w, px.begin());
      } else {
        RGB32RGB32s(image.Row(image.top + y), px.data(), w);
      }
      out.clear();
      EncodeRow(px.data(), w, bits / 8, out);
      stream->WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
      // A stopped save returns without the footer, leaving the rows written so far in the stream.
      if (!StepRow(y, height)) return false;
    }
    uint8_t footer[kFooterSize] = {};
    // The first eight footer bytes stay zero; Probe looks for the signature at this same offset of
    // 8.
    std::memcpy(footer + 8, kSignature, sizeof kSignature);
    stream->WriteBuffer(footer, kFooterSize);
    return true;
  }
};

}  // namespace

// The object is built on the first call, and every call returns that same one.
GFXFile& TGAFormat() {
  static TGAFile format;
  return format;
}

}  // namespace rasterkit
