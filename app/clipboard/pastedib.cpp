// Clipboard pictures into pixels.
#include "clipboard/pastedib.h"

#include <new>

#include "clipboard/copydib.h"
#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/gfxfiles.h"

namespace {

// The library's progress hooks, switched off for as long as this lives.
class ProgressHooksOff {
 public:
  ProgressHooksOff()
      : start_(rasterkit::GFXFile::PrStart),
        step_(rasterkit::GFXFile::PrStep),
        end_(rasterkit::GFXFile::PrEnd) {
    rasterkit::GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  }
  ~ProgressHooksOff() { rasterkit::GFXFile::SetProgFunc(start_, step_, end_); }
  ProgressHooksOff(const ProgressHooksOff&) = delete;
  ProgressHooksOff& operator=(const ProgressHooksOff&) = delete;

 private:
  rasterkit::GFXFile::StartFunc start_;
  rasterkit::GFXFile::StepFunc step_;
  rasterkit::GFXFile::EndFunc end_;
};

constexpr int kCoreHeaderSize = 12;

// The decoder clears the top byte of 32-bit words; the transparent key of a copy must
// survive the round trip, so it is put back where the data holds it.
void KeepTransparentKey(const rasterkit::DibLayout& dib, rasterkit::Buffer& image) {
  const uint8_t* header = dib.header.data();
  if (rasterkit::GetLE32(header) == kCoreHeaderSize || rasterkit::GetLE16(header + 14) != 32 ||
      rasterkit::GetLE32(header + 16) != 0)
    return;
  const int64_t width = static_cast<int32_t>(rasterkit::GetLE32(header + 4));
  const int64_t height = static_cast<int32_t>(rasterkit::GetLE32(header + 8));
  const int64_t rows = height < 0 ? -height : height;
  for (int64_t i = 0; i < rows; ++i) {
    const uint8_t* data = dib.bits.data() + i * width * 4;
    const int32_t y = static_cast<int32_t>(height < 0 ? i : rows - 1 - i);
    uint32_t* row = image.Row(image.top + y);
    for (int64_t x = 0; x < width; ++x)
      if (rasterkit::GetLE32(data + 4 * x) == kClipTransparent) row[x] = kClipTransparent;
  }
}

}  // namespace

void DecodeClipboardDib(std::span<const uint8_t> dib, rasterkit::Buffer& image) {
  const rasterkit::DibLayout parts = rasterkit::ValidateDib(dib);
  ProgressHooksOff quiet;
  rasterkit::TFixedMemoryStream stream(parts.bits.data(), parts.bits.size());
  image.Free();
  // Without the hooks nothing can stop the decoder half-way.
  rasterkit::BitmapFromStream(image, parts.header, &stream, nullptr);
  KeepTransparentKey(parts, image);
}

void PictureToImage(const QImage& picture, rasterkit::Buffer& image) {
  if (!rasterkit::ImageSizeAllowed(picture.width(), picture.height()))
    throw rasterkit::EInvalidImage();
  const QImage straight = picture.convertToFormat(QImage::Format_ARGB32);
  if (straight.isNull()) throw std::bad_alloc();
  image.Alloc(rasterkit::Pair<int>(straight.width(), straight.height()));
  for (int y = 0; y < straight.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
    uint32_t* to = image.Row(image.top + y);
    for (int x = 0; x < straight.width(); ++x)
      to[x] = qAlpha(from[x]) == 0 ? kClipTransparent : from[x] & 0xFFFFFF;
  }
}
