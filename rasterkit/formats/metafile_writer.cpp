// Placeable Windows metafiles and enhanced metafiles holding one stretched bitmap.
#include "metafile_writer.h"

#include <cmath>
#include <vector>

#include "metafile_player.h"
#include "rasterkit/colconv.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Writes an image as a fixed sequence: headers, one stretch-bitmap record and an end record. Both
// writers check the image first and then compute the sizes from RowBytes, because the headers that
// state the totals go out before the pixels and are not patched afterwards. The fixed parts are
// built in a zeroed array, so fields not set there are zero. InfoHeader and WriteBits then supply
// the bitmap that completes the record already begun.
constexpr uint32_t kSrcCopy = 0x00CC0020;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int32_t kMaxWmfSide = 32767;  // the records' coordinates are 16-bit
// The enhanced metafile's reference device: 2400 pixels on 635 mm is 96 pixels per inch.
constexpr uint32_t kDevicePixels = 2400, kDeviceMm = 635;

// Rows are padded to a multiple of four bytes: 5 pixels need 15 bytes and take 16. The size fields
// and WriteBits both use this value, so the stated sizes match what is written.
uint32_t RowBytes(int32_t width) { return (static_cast<uint32_t>(width) * 3 + 3) & ~3u; }

std::vector<uint8_t> InfoHeader(int32_t w, int32_t h) {
  std::vector<uint8_t> b(kInfoHeaderSize, 0);
  PutLE32(b.data(), kInfoHeaderSize);
  PutLE32(b.data() + 4, static_cast<uint32_t>(w));
  // A positive height marks the rows as bottom-up, the order in which WriteBits sends them.
  PutLE32(b.data() + 8, static_cast<uint32_t>(h));
  PutLE16(b.data() + 12, 1);
  PutLE16(b.data() + 14, 24);
  PutLE32(b.data() + 20, RowBytes(w) * static_cast<uint32_t>(h));
  return b;
}

// The bitmap's rows, bottom row first, 24 bits per pixel.
void WriteBits(const Buffer& image, TStream* stream) {
  const int32_t w = image.Width();
  std::vector<uint8_t> row(RowBytes(w), 0);
  for (int32_t y = image.bottom; y >= image.top; --y) {
    RGB32RGB24s(image.Row(y), row.data(), w);
    stream->WriteBuffer(row.data(), static_cast<int64_t>(row.size()));
  }
}

void RequireWritable(const Buffer& image, int32_t maxSide) {
  if (image.Empty() || image.Width() > maxSide || image.Height() > maxSide) throw EInvalidImage();
  RequireImageSize(image.Width(), image.Height());
}

}  // namespace

void WriteWmf(const Buffer& image, TStream* stream) {
  RequireWritable(image, kMaxWmfSide);
  const int32_t w = image.Width(), h = image.Height();
  const uint32_t dibBytes = kInfoHeaderSize + RowBytes(w) * static_cast<uint32_t>(h);
  // Counted in 16-bit words: 3 for the record's size and function, 11 for the raster operation and
  // nine parameters, then the bitmap. An image of 2 x 1 pixels has dibBytes = 40 + 8 = 48, so the
  // record takes 14 + 24 = 38 words and totalWords is 9 + 38 + 3 = 50, which leaves out the
  // 22-byte placeable header.
  const uint32_t bitmapWords = 3 + 11 + dibBytes / 2;
  const uint32_t totalWords = 9 + bitmapWords + 3;

  uint8_t head[22 + 18 + 28] = {};
  PutLE32(head, 0x9AC6CDD7);
  PutLE16(head + 10, static_cast<uint16_t>(w));
  PutLE16(head + 12, static_cast<uint16_t>(h));
  PutLE16(head + 14, static_cast<uint16_t>(kMetafileDpi));
  uint16_t checksum = 0;
  // The checksum is the XOR of the ten words before it, so those fields must be filled in first.
  for (int i = 0; i < 10; ++i) checksum ^= GetLE16(head + 2 * i);
  PutLE16(head + 20, checksum);
  uint8_t* meta = head + 22;
  PutLE16(meta, 1);
  PutLE16(meta + 2, 9);
  PutLE16(meta + 4, 0x0300);
  PutLE32(meta + 6, totalWords);
  PutLE32(meta + 12, bitmapWords);
  // Stretch-DIB record: raster operation, colour use, source h w y x, target h w y x.
  uint8_t* rec = meta + 18;
  PutLE32(rec, bitmapWords);
  PutLE16(rec + 4, 0x0F43);
  PutLE32(rec + 6, kSrcCopy);
  const uint16_t params[] = {0, uint16_t(h), uint16_t(w), 0, 0, uint16_t(h), uint16_t(w), 0, 0};
  for (int i = 0; i < 9; ++i) PutLE16(rec + 10 + 2 * i, params[i]);
  stream->WriteBuffer(head, sizeof head);
  const std::vector<uint8_t> info = InfoHeader(w, h);
  stream->WriteBuffer(info.data(), static_cast<int64_t>(info.size()));
  WriteBits(image, stream);
  const uint8_t end[6] = {3, 0, 0, 0, 0, 0};
  stream->WriteBuffer(end, sizeof end);
}

void WriteEmf(const Buffer& image, TStream* stream) {
  RequireWritable(image, kMaxImageSide);
  const int32_t w = image.Width(), h = image.Height();
  const uint32_t bitsBytes = RowBytes(w) * static_cast<uint32_t>(h);
  constexpr uint32_t kHeaderBytes = 88, kBitmapFixed = 80, kEofBytes = 20;
  // Counted in bytes, unlike the Windows metafile's sizes: 2 x 1 pixels give 80 + 40 + 8 = 128
  // here and a file total of 88 + 128 + 20 = 236.
  const uint32_t bitmapBytes = kBitmapFixed + kInfoHeaderSize + bitsBytes;

  uint8_t head[kHeaderBytes + kBitmapFixed] = {};
  PutLE32(head, 1);
  PutLE32(head + 4, kHeaderBytes);
  PutLE32(head + 16, static_cast<uint32_t>(w - 1));  // bounds, inclusive device pixels
  PutLE32(head + 20, static_cast<uint32_t>(h - 1));
  // A width of 96 pixels gives 96 * 2540 / 96 = 2540, which is 25.4 mm or one inch.
  PutLE32(head + 32,
          static_cast<uint32_t>(std::lround(w * 2540 / kMetafileDpi)));  // frame, 0.01 mm
  PutLE32(head + 36, static_cast<uint32_t>(std::lround(h * 2540 / kMetafileDpi)));
  PutLE32(head + 40, 0x464D4520);
  PutLE32(head + 44, 0x10000);
  PutLE32(head + 48, kHeaderBytes + bitmapBytes + kEofBytes);
  PutLE32(head + 52, 3);
  PutLE16(head + 56, 1);
  PutLE32(head + 72, kDevicePixels);
  PutLE32(head + 76, kDevicePixels);
  PutLE32(head + 80, kDeviceMm);
  PutLE32(head + 84, kDeviceMm);
  uint8_t* rec = head + kHeaderBytes;
  PutLE32(rec, 81);  // stretch DIB bits
  PutLE32(rec + 4, bitmapBytes);
  PutLE32(rec + 16, static_cast<uint32_t>(w - 1));
  PutLE32(rec + 20, static_cast<uint32_t>(h - 1));
  PutLE32(rec + 40, static_cast<uint32_t>(w));  // source size
  PutLE32(rec + 44, static_cast<uint32_t>(h));
  // Offsets count from the start of this record: the info header lies at 80 and the bits at 120,
  // matching the order of the writes below.
  PutLE32(rec + 48, kBitmapFixed);  // header offset and size
  PutLE32(rec + 52, kInfoHeaderSize);
  PutLE32(rec + 56, kBitmapFixed + kInfoHeaderSize);  // bits offset and size
  PutLE32(rec + 60, bitsBytes);
  PutLE32(rec + 68, kSrcCopy);
  PutLE32(rec + 72, static_cast<uint32_t>(w));  // target size
  PutLE32(rec + 76, static_cast<uint32_t>(h));
  stream->WriteBuffer(head, sizeof head);
  const std::vector<uint8_t> info = InfoHeader(w, h);
  stream->WriteBuffer(info.data(), static_cast<int64_t>(info.size()));
  WriteBits(image, stream);
  uint8_t end[kEofBytes] = {};
  PutLE32(end, 14);
  PutLE32(end + 4, kEofBytes);
  PutLE32(end + 12, 16);
  // The end record closes with its own size once more.
  PutLE32(end + 16, kEofBytes);
  stream->WriteBuffer(end, sizeof end);
}

}  // namespace rasterkit
