// Writing the copied pixels as a DIB and as a picture with alpha.
#include "clipboard/copydib.h"

#include "document/p_udbuf.h"
#include "rasterkit/stream.h"

namespace {
constexpr int kHeaderSize = 40;
}

rasterkit::Rect CopyRect(const UDBuffer& doc) {
  const rasterkit::Rect whole = doc.Bounds();
  if (!doc.outline) return whole;
  const rasterkit::Rect selected = rasterkit::Intersection(
      whole, rasterkit::Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom));
  // A selection wholly outside the image leaves an empty intersection, so the whole image is taken
  // instead.
  return selected.Empty() ? whole : selected;
}

QByteArray MakeCopyDib(const UDBuffer& doc) {
  const rasterkit::Rect r = CopyRect(doc);
  // Both edges belong to the rectangle, hence the + 1: left 10 and right 19 give 10 columns.
  const int64_t width = r.right - r.left + 1, height = r.bottom - r.top + 1;
  // A 10 x 5 copy takes 40 + 10 * 5 * 4 = 240 bytes. The zero fill also sets the header fields not
  // written below, among them the compression at offset 16, which KeepTransparentKey needs to be
  // 0.
  QByteArray dib(static_cast<qsizetype>(kHeaderSize + width * height * 4), '\0');
  auto* out = reinterpret_cast<uint8_t*>(dib.data());
  rasterkit::PutLE32(out, kHeaderSize);
  rasterkit::PutLE32(out + 4, static_cast<uint32_t>(width));
  rasterkit::PutLE32(out + 8, static_cast<uint32_t>(height));
  rasterkit::PutLE16(out + 12, 1);
  rasterkit::PutLE16(out + 14, 32);
  out += kHeaderSize;
  const bool selection = doc.outline != nullptr;
  for (int32_t y = r.bottom; y >= r.top; --y) {
    // Row(y) starts at doc.left, so the column is made relative to it.
    const uint32_t* row = doc.Row(y) + (r.left - doc.left);
    for (int64_t x = 0; x < width; ++x, out += 4) {
      uint32_t word = row[x];
      if (selection) word = (word & kSelectedFlag) != 0 ? word & ~kSelectedFlag : kClipTransparent;
      rasterkit::PutLE32(out, word);
    }
  }
  return dib;
}

QImage CopyDibPicture(const QByteArray& dib) {
  const auto* in = reinterpret_cast<const uint8_t*>(dib.constData());
  const int width = static_cast<int>(rasterkit::GetLE32(in + 4));
  const int height = static_cast<int>(rasterkit::GetLE32(in + 8));
  QImage picture(width, height, QImage::Format_ARGB32);
  if (picture.isNull()) return picture;
  in += kHeaderSize;
  // The data starts with the bottom row, so in runs forward while y counts down; 32-bit rows need
  // no padding.
  for (int y = height - 1; y >= 0; --y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x, in += 4) {
      const uint32_t word = rasterkit::GetLE32(in);
      // The key is tested before the top byte is replaced: 0x01000000 becomes 0, 0x00FF8040
      // becomes 0xFFFF8040.
      row[x] = word == kClipTransparent ? qRgba(0, 0, 0, 0) : (word & 0xFFFFFF) | 0xFF000000u;
    }
  }
  return picture;
}
