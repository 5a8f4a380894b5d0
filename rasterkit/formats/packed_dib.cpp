// Header block sizes of packed DIBs, their checked layout and their decoding into images.
#include "packed_dib.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {
// Works out where the parts of a packed bitmap lie and decodes them. PackedDibHeaderSize measures
// the header together with its masks and colour table; ValidateDib builds on it to split a block
// into header and bits, and both throw EInvalidImage when a part does not fit. DibArea and
// DibColorCount answer from the header alone and return 0 when it is too short. DecodeDib turns
// the two parts into an image.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBitFields = 3;
}  // namespace

size_t PackedDibHeaderSize(std::span<const uint8_t> packed) {
  if (packed.size() < 4) throw EInvalidImage();
  const uint32_t size = GetLE32(packed.data());
  if (size == kCoreHeaderSize) {
    if (packed.size() < kCoreHeaderSize) throw EInvalidImage();
    const uint16_t bits = GetLE16(packed.data() + 10);
    // Table entries take three bytes here: 8 bits per pixel give 12 + 3 * 256 = 780 bytes in all,
    // 24 bits just 12.
    const size_t entries = bits <= 8 ? size_t{1} << bits : 0;
    const size_t total = kCoreHeaderSize + 3 * entries;
    if (total > packed.size()) throw EInvalidImage();
    return total;
  }
  if (size < kInfoHeaderSize || size > packed.size()) throw EInvalidImage();
  const uint8_t* p = packed.data();
  const uint16_t bits = GetLE16(p + 14);
  const uint32_t compression = GetLE32(p + 16);
  const uint32_t used = GetLE32(p + 32);
  // Only the 40-byte header leaves the masks outside itself.
  size_t total = size == kInfoHeaderSize && compression == kBitFields ? size + 12 : size;
  if (total > packed.size()) throw EInvalidImage();
  // A colour table may precede the bits of any depth when the header counts its entries.
  const uint64_t entries = used != 0 ? used : bits <= 8 ? uint64_t{1} << bits : 0;
  // The count comes from the file and may be huge; this bound makes sure the sum below stays
  // within the block. A 40-byte header with 8 bits and no count gives 40 + 256 * 4 = 1064.
  if (entries > (packed.size() - std::min(total, packed.size())) / 4) throw EInvalidImage();
  total += static_cast<size_t>(entries) * 4;
  return total;
}

int64_t DibArea(std::span<const uint8_t> header) {
  if (header.size() < kCoreHeaderSize) return 0;
  const uint8_t* p = header.data();
  if (GetLE32(p) == kCoreHeaderSize) return int64_t{GetLE16(p + 4)} * GetLE16(p + 6);
  // Widening before abs keeps -2^31 representable, and the largest product, 2^62, still fits.
  return std::abs(int64_t{static_cast<int32_t>(GetLE32(p + 4))}) *
         std::abs(int64_t{static_cast<int32_t>(GetLE32(p + 8))});
}

int DibColorCount(std::span<const uint8_t> header) {
  if (header.size() < 4) return 0;
  const uint32_t size = GetLE32(header.data());
  const size_t bitsAt = size == kCoreHeaderSize ? 10 : 14;
  if (header.size() < bitsAt + 2) return 0;
  if (size != kCoreHeaderSize) {
    if (header.size() < 36) return 0;
    const uint32_t used = GetLE32(header.data() + 32);
    if (used != 0) return used > 256 ? 0 : static_cast<int>(used);
  }
  const uint16_t bits = GetLE16(header.data() + bitsAt);
  return bits > 8 ? 0 : 1 << bits;  // 2^9 and more lie above 256 as well
}

DibLayout ValidateDib(std::span<const uint8_t> block) {
  // Must come first: it throws unless the header fields read below lie inside the block.
  const size_t headerBytes = PackedDibHeaderSize(block);
  const uint8_t* p = block.data();
  const bool core = GetLE32(p) == kCoreHeaderSize;
  int64_t width, height, imageSize = 0;
  uint16_t bits;
  if (core) {
    width = GetLE16(p + 4);
    height = GetLE16(p + 6);
    bits = GetLE16(p + 10);
  } else {
    // A count the colour-table length cannot be given for would leave its table as pixels.
    if (GetLE32(p + 32) > 256) throw EInvalidImage("DIB colour count above 256");
    width = static_cast<int32_t>(GetLE32(p + 4));
    height = std::abs(int64_t{static_cast<int32_t>(GetLE32(p + 8))});
    bits = GetLE16(p + 14);
    imageSize = GetLE32(p + 20);
  }
  if (!ImageSizeAllowed(width, height) || bits == 0)
    throw EInvalidImage("DIB size outside the limits");
  // A size of zero is replaced by rows padded to 32 bits: 5 pixels of 24 bits are 120 bits, and
  // (120 + 31) / 32 * 4 = 16 bytes in integer arithmetic.
  if (imageSize == 0) imageSize = (width * bits + 31) / 32 * 4 * height;
  const size_t room = block.size() - headerBytes;
  if (static_cast<uint64_t>(imageSize) > room)
    throw EInvalidImage("DIB bits past the end of the block");
  return {block.first(headerBytes), block.subspan(headerBytes, static_cast<size_t>(imageSize))};
}

Buffer DecodeDib(std::span<const uint8_t> header, std::span<const uint8_t> bits) {
  TFixedMemoryStream stream(bits.data(), bits.size());
  Buffer image;
  BitmapFromStream(image, header, &stream, nullptr);
  for (int32_t y = image.top; y <= image.bottom; ++y) {
    uint32_t* row = image.Row(y);
    // Keeps the 24 colour bits and clears whatever decoding left in the top byte.
    for (int32_t x = 0; x < image.Width(); ++x) row[x] &= 0xFFFFFF;
  }
  return image;
}

}  // namespace rasterkit
