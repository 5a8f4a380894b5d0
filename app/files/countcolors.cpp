#include "files/countcolors.h"

#include <cstring>
#include <memory>
#include <new>

#include "rasterkit/buffer.h"

using rasterkit::Buffer;

namespace {

constexpr int kSliceShift = 5;
constexpr int kSlices = 1 << kSliceShift;

// Marks the colours of count words that fall in slice; returns how many were new.
int64_t MarkSliceColors(const uint32_t* pixels, uint8_t* bitSet, size_t count, uint8_t slice,
                        int shift) {
  const uint32_t sliceMask = (uint32_t{1} << shift) - 1;
  int64_t added = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t colour = pixels[i] & 0xFFFFFF;
    if (static_cast<uint8_t>(colour & sliceMask) != slice) continue;
    const uint32_t index = colour >> shift;
    uint8_t& byte = bitSet[index >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (index & 7));
    if (byte & bit) continue;
    byte |= bit;
    ++added;
  }
  return added;
}

}  // namespace

int64_t CountColorsFastX(const uint32_t* pixels, uint8_t* bitSet, size_t count, uint8_t slice,
                         int shift) {
  std::memset(bitSet, 0, (size_t{1} << 21) >> shift);
  return MarkSliceColors(pixels, bitSet, count, slice, shift);
}

int64_t CountImageColors(const Buffer& image) {
  if (image.Empty() || image.Width() <= 0 || image.Height() <= 0) return 0;
  std::unique_ptr<uint8_t[]> bitSet(new (std::nothrow) uint8_t[kColorSliceBytes]);
  if (!bitSet) return 0;
  // Contiguous pixels are one run of words; a view on part of a larger image is one run
  // per row, so that nothing between its rows is read.
  const size_t width = static_cast<size_t>(image.Width());
  const bool contiguous = image.stride == image.Width();
  const size_t runLength = contiguous ? width * static_cast<size_t>(image.Height()) : width;
  const int32_t lastRow = contiguous ? image.top : image.bottom;
  int64_t total = 0;
  for (int slice = 0; slice < kSlices; ++slice) {
    const auto s = static_cast<uint8_t>(slice);
    total += CountColorsFastX(image.Row(image.top), bitSet.get(), runLength, s, kSliceShift);
    for (int32_t y = image.top + 1; y <= lastRow; ++y)
      total += MarkSliceColors(image.Row(y), bitSet.get(), runLength, s, kSliceShift);
  }
  return total;
}
