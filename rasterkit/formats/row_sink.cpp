// Clipped row output for the raster format readers.
#include "row_sink.h"

#include <algorithm>

namespace rasterkit {

RowSink::RowSink(Buffer& image, int32_t width, int32_t height, RowOrder order)
    : image_(image) {
  if (image.Empty()) image.Alloc(Pair<int>(width, height));
  rows_ = std::clamp(image.bottom + 1, 0, height);
  x0_ = std::max(image.left, 0);
  x1_ = std::min(image.right, width - 1);
  whole_ = x0_ == 0 && x1_ == width - 1;
  next_ = std::max(image.top, 0);
  if (order == RowOrder::kAny) {
    Clear(next_);
    next_ = rows_;
  }
}

RowSink::~RowSink() { Clear(next_); }

void RowSink::Clear(int32_t from) const {
  if (x0_ > x1_) return;
  // Pixel words may alias the buffer's int32 fields: with those read once, the clearing
  // is a plain fill instead of a store and reload per pixel.
  const int32_t left = image_.left;
  const size_t count = static_cast<size_t>(x1_ - x0_) + 1;
  for (int32_t y = from; y < rows_; ++y) std::fill_n(image_.Row(y) + (x0_ - left), count, 0u);
}

void RowSink::Put(int32_t y, const uint32_t* row) {
  if (y < image_.top || y >= rows_ || x0_ > x1_) return;
  std::copy(row + x0_, row + x1_ + 1, image_.Row(y) + (x0_ - image_.left));
  next_ = std::max(next_, y + 1);
}

uint32_t* RowSink::WholeRow(int32_t y) {
  if (!whole_ || y < image_.top || y >= rows_) return nullptr;
  next_ = std::max(next_, y + 1);
  return image_.Row(y) - image_.left;
}

void RequireStreamBytes(TStream* stream, int64_t bytes) {
  if (stream->Size() - stream->Position() < bytes) throw EInvalidImage();
}

void RequireImageSize(int64_t width, int64_t height) {
  if (!ImageSizeAllowed(width, height)) throw EInvalidImage();
}

void RequireFillableCanvas(int64_t width, int64_t height, int64_t dataBytes,
                           int64_t pixelsPerByte) {
  constexpr int64_t kFreePixels = int64_t{1} << 24;
  RequireImageSize(width, height);
  if (width * height > kFreePixels && (width * height - kFreePixels) / pixelsPerByte > dataBytes)
    throw EInvalidImage();
}

}  // namespace rasterkit
