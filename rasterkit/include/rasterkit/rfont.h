// Raster fonts: the registry of bitmap-font faces and sizes found in the "*.rfn" files of
// the font folder (cached in "fonts.bin"), and the font object that selects one of them
// for Buffer::OutText, Buffer::OutChar and Buffer::GetTextExtent.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

// An allocation failure while building the font registry (message "RFontInit").
class EOutOfMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One "*.rfn" file of the font folder.
struct RFontFile {
  std::string name;  // inside the font folder
  uint32_t size = 0;
  uint64_t time = 0;  // last write, nanoseconds since 1970
  uint8_t version[4] = {};
  int MajorVersion() const { return version[2]; }
};

// One size of a face. Widths and bitmaps are loaded on first use and shared by every
// RFont that uses the entry.
struct RFontEntry {
  std::string name;        // face name, the same text for all sizes of a face
  int32_t groupCount = 0;  // in the first entry of a face: its number of sizes, else 0
  const RFontFile* file = nullptr;
  uint32_t dataOffset = 0;  // file position after the size's "DESC" chunk
  uint8_t size = 0;         // glyph height in pixels
  uint8_t bytesPerRow = 0;
  uint8_t first = 0, last = 0;  // character codes with a width entry
  uint8_t spacing = 0;          // extra pixels after every character
  uint8_t spaceWidth = 0;
  uint8_t flags = 0;
  uint8_t maxWidth = 0;              // largest width, known once loaded
  int32_t glyphBytes = 0;            // bytesPerRow * size
  std::vector<uint8_t> widths;       // last - first + 1; 0 = no glyph
  std::vector<uint32_t> glyphIndex;  // version 2: glyphs stored before each character
  std::vector<uint8_t> bitmaps;
  int32_t useCount = 0;
  bool loaded = false;
  bool unusable = false;  // its glyphs could not be loaded; the system font serves instead

  // The bitmap of character code c (rows top to bottom, pixel x in bit x % 8 of byte
  // x / 8), or null when c has no glyph or nothing is loaded.
  const uint8_t* Glyph(int c) const;
  int Width(int c) const { return c >= first && c <= last && loaded ? widths[c - first] : 0; }
};

class RFont {
 public:
  // Override value meaning "take the font's own value".
  static constexpr int32_t kFontValue = 0x8000000;

  int32_t mode = 1;  // 0 fixed cells of the space width; > 0 proportional, kerned; < 0 proportional
  int32_t spaceWidth = kFontValue;
  int32_t spacing = kFontValue;

  // Raster-font folder, ending with '/' once set (set at library start).
  static std::string path;
  static const std::string& GetPath();
  // Builds the registry once (from "fonts.bin" when it still describes the folder);
  // raises EOutOfMemory("RFontInit") when memory runs out.
  static void InitReg();
  // Sorted by face name (case-insensitive), then size; the entries never move.
  static const std::vector<std::unique_ptr<RFontEntry>>& GetReg();
  static int GetCount();

  RFont() = default;
  RFont(const RFont& other);
  RFont& operator=(const RFont& other);
  ~RFont();

  std::string GetName() const;
  // Selects a face (case-insensitive); keeps the nearest size to the current one.
  void SetName(const std::string& name);
  int GetSize() const;
  // Selects the face's size nearest to size, the smaller one on equal distance.
  void SetSize(int size);
  int GetSpacing() const;
  int GetSpaceSize() const;
  // Loads widths and glyphs. A file that cannot be read raises its EStreamError and makes
  // the size unusable.
  void Prepare();
  void Unprepare();

  // The entry in use, or null.
  RFontEntry* Entry() const { return entry_; }

 private:
  void Use(RFontEntry* entry);
  RFontEntry* entry_ = nullptr;
};

}  // namespace rasterkit
