// Buffer: the system's one image representation, a rectangle of 32-bit pixel words
// (0x00RRGGBB, flags in the top byte), owned or borrowed, with its elementary drawing,
// copying and recolouring operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterkit/export.h"
#include "rasterkit/geometry.h"

namespace RASTERKIT_API rasterkit {

struct FontDesc;
class RFont;

// Library-wide image limits: every dimension 1..kMaxImageSide and at most kMaxImagePixels.
inline constexpr int32_t kMaxImageSide = 65535;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// Returns true when a w x h image is within the library-wide limits.
constexpr bool ImageSizeAllowed(int64_t w, int64_t h) {
  return w >= 1 && h >= 1 && w <= kMaxImageSide && h <= kMaxImageSide && w * h <= kMaxImagePixels;
}

class Buffer {
 public:
  uint32_t* pixels = nullptr;  // pixel at (left, top)
  int32_t stride = 0;          // row distance in pixels
  int32_t left = 0, top = 0, right = -1, bottom = -1;
  int32_t ownership = 0;  // 0 owns block at pixels, -1 owns block 4 bytes before, 1 view

  Buffer() = default;
  Buffer(Buffer& src);                           // takes over src's pixels and ownership
  Buffer(Buffer& src, Rect r, bool keepCoords);  // view on part of src
  ~Buffer();
  Buffer& operator=(Buffer& src);   // moves ownership; src stays a view
  Buffer(Buffer&& src);             // the same as Buffer(Buffer&)
  Buffer& operator=(Buffer&& src);  // the same as operator=(Buffer&)

  void Free();
  void Alloc(Pair<int> size);                                // owned, uninitialised pixels
  void Alloc(Buffer& src, Rect r, bool keepCoords);          // view
  void Alloc(Pair<int> size, uint32_t* memory, int stride);  // view on caller memory

  int32_t Width() const { return right - left + 1; }
  int32_t Height() const { return bottom - top + 1; }
  Rect Bounds() const { return Rect(left, top, right, bottom); }
  bool Empty() const { return pixels == nullptr; }
  uint32_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y - top) * stride; }
  uint32_t& At(int32_t x, int32_t y) const { return Row(y)[x - left]; }

  // Drawing; a colour with bit 31 set XORs its low 31 bits into the pixels.
  void PutPixel(Pair<int> p, uint32_t colour);
  void VLine(int x, int y1, int y2, uint32_t colour);
  void Box(Rect r, uint32_t colour);
  void Rectangle(Rect r, uint32_t colour);
  void Line(Pair<int> a, Pair<int> b, uint32_t colour);

  // Copies; words are stored as they are. key 0xFFFFFFFF copies every word.
  void Copy(Buffer& src, Pair<int> at, uint32_t key);
  void CopyLine(Buffer& src, Pair<int> at, Pair<int> a, Pair<int> b);
  void Swap(Buffer& other);

  // Recolouring
  void ChColor(uint32_t from, uint32_t to);
  void XChColor(uint32_t a, uint32_t b);
  bool CheckMask(uint32_t mask);
  void Bool(int op, uint32_t value);
  void VClr(int v);

  // Resampling and outlines. mode: 0 one sample per pixel at its centre, > 0 2x2
  // supersampling, < 0 chosen from the scale. key 0xFFFFFFFF is no key; otherwise source
  // pixels equal to key let the destination show through.
  struct Span {
    int64_t start,
        end;  // inclusive columns (half columns when supersampling); empty when start > end
  };
  void Scale(Buffer& src, Pair<int> at, Pair<int> size, uint32_t key, int mode);
  // Draws src mapped by (x, y) -> (x*a11 + y*a21 + offset.x, x*a12 + y*a22 + offset.y) and
  // replaces m by its inverse; a singular matrix draws nothing and leaves m as it is.
  void XFormLin(Buffer& src, Matrix2D& m, Pair<int> offset, uint32_t key, int mode);
  // One span per row covered by quad[0..3] (two per row, at quarter heights, when
  // supersampling), from row origin.y on for rows rows; origin.x is the leftmost column
  // a span starts in. Empty when nothing is covered.
  std::vector<Span> Render(const Pair<double>* quad, Pair<int>& origin, int& rows, int supersample);
  void OutlineEQ(uint32_t value, uint32_t colour);  // non-value pixels touching value
  void OutlineNE(uint32_t value,
                 uint32_t colour);  // value pixels touching any pixel neither value nor colour

  // Text (text.h, rfont.h), UTF-8. Only glyph pixels change, and they receive colour as a
  // whole word, flag byte included. A raster font that cannot serve falls back to the
  // default FontDesc.
  static Pair<int> GetTextExtent(const FontDesc& font, const std::string& text);
  void OutText(const FontDesc& font, Pair<int> at, const std::string& text, uint32_t colour);
  static Pair<int> GetTextExtent(RFont& font, const std::string& text);
  void OutText(RFont& font, Pair<int> at, const std::string& text, uint32_t colour);
  void OutChar(RFont& font, Pair<int> at, int character, uint32_t colour);

  // Library configuration (read once at library start).
  static int32_t default_x;
  static int32_t default_y;
  static std::string config_file;
  static int GetDefaultX();
  static int GetDefaultY();
  static void SetDefaultX(int x);
  static void SetDefaultY(int y);
  static const std::string& GetConfigFile();

  // Where owned pixel blocks come from (array allocation of 32-bit words). Replaceable so
  // that tests can hand out blocks at a chosen alignment.
  struct BlockAllocator {
    uint32_t* (*allocate)(size_t words);  // throws std::bad_alloc on failure
    void (*release)(uint32_t* block);
  };
  static BlockAllocator block_allocator;
};

}  // namespace rasterkit
