// Test helper: drives one format object directly (load from a file or from bytes, save
// through a list that holds only that format) and converts between Buffer and RgbImage.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"
#include "netpbm_tools.h"

namespace rasterkit {

namespace testsupport {

// The image's pixel words, flag byte included, rows top to bottom.
inline RgbImage ToRgb(const Buffer& b) {
  RgbImage img{b.Width(), b.Height(), {}};
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) img.pixels.push_back(b.At(x, y));
  return img;
}

inline Buffer FromRgb(const RgbImage& img) {
  Buffer b;
  b.Alloc(Pair<int>(img.width, img.height));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) b.At(x, y) = img.At(x, y);
  return b;
}

// Decodes with format.LoadStream into image (allocated when empty); EInvalidImage and the
// stream errors pass through.
inline bool LoadInto(GFXFile& format, TStream& stream, Buffer& image, GFXtra32* extra = nullptr,
                     GFXFileDesc* desc = nullptr) {
  return format.LoadStream(image, &stream, 0, extra, desc);
}

inline RgbImage LoadFile(GFXFile& format, const std::string& path, GFXtra32* extra = nullptr,
                         GFXFileDesc* desc = nullptr) {
  GFXFile::TInputStream in(path);
  Buffer image;
  format.LoadStream(image, &in, 0, extra, desc);
  return ToRgb(image);
}

inline RgbImage LoadBytes(GFXFile& format, const std::vector<uint8_t>& bytes,
                          GFXtra32* extra = nullptr) {
  TMemoryStream in(bytes.data(), bytes.size());
  Buffer image;
  format.LoadStream(image, &in, 0, extra, nullptr);
  return ToRgb(image);
}

inline int TestBytes(GFXFile& format, const std::vector<uint8_t>& bytes,
                     GFXFileDesc* desc = nullptr) {
  TMemoryStream in(bytes.data(), bytes.size());
  return format.TestStream(&in, desc);
}

// Saves through the layer (depth resolution, palette step) with only `format` listed.
inline bool SaveFile(GFXFile& format, const RgbImage& picture, const std::string& path, int bits,
                     GFXtra32* extra = nullptr) {
  FormatList list;
  list.Append(format);
  Buffer image = FromRgb(picture);
  GFXSaveParams params;
  params.bitsPerPixel = static_cast<int8_t>(bits);
  params.format = &format;
  return list.Save(image, path, extra, &params);
}

// Builds hand-made file fixtures byte by byte.
struct ByteWriter {
  std::vector<uint8_t> bytes;
  ByteWriter& u8(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteWriter& le16(uint32_t v) { return u8({int(v & 0xFF), int(v >> 8 & 0xFF)}); }
  ByteWriter& le32(uint32_t v) { return le16(v & 0xFFFF).le16(v >> 16); }
  ByteWriter& be16(uint32_t v) { return u8({int(v >> 8 & 0xFF), int(v & 0xFF)}); }
  ByteWriter& be32(uint32_t v) { return be16(v >> 16).be16(v & 0xFFFF); }
  ByteWriter& text(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  ByteWriter& append(const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

}  // namespace testsupport

}  // namespace rasterkit
