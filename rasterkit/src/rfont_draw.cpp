// Raster-font text into buffers: glyph bitmaps set pixels to the colour, characters are
// laid out by width, fixed cells or kerning from the glyph shapes, and a font that cannot
// serve hands the text to the default system font.
#include <algorithm>
#include <climits>
#include <vector>

#include "rasterkit/buffer.h"
#include "rasterkit/rfont.h"
#include "rasterkit/stream.h"
#include "rasterkit/text.h"
#include "text_utf8.h"

namespace rasterkit {

namespace {

// The entry font draws with, loaded; null when the system font has to serve.
const RFontEntry* Drawable(RFont& font) {
  try {
    font.Prepare();
  } catch (const EStreamError&) {
    // The size is marked unusable; the system font serves.
  }
  const RFontEntry* entry = font.Entry();
  return entry != nullptr && entry->loaded ? entry : nullptr;
}

bool InRange(const RFontEntry& e, char32_t c) { return c >= e.first && c <= e.last; }

bool Bit(const RFontEntry& e, const uint8_t* glyph, int row, int x) {
  return (glyph[row * e.bytesPerRow + (x >> 3)] >> (x & 7)) & 1;
}

void DrawGlyph(Buffer& b, const RFont& font, const RFontEntry& e, int64_t x, int64_t y, char32_t c,
               uint32_t colour) {
  if (!InRange(e, c)) return;
  const uint8_t* glyph = e.Glyph(static_cast<int>(c));
  if (glyph == nullptr) return;
  const int width = e.Width(static_cast<int>(c));
  if (font.mode == 0) x += (int64_t{font.GetSpaceSize()} - width) >> 1;
  const int64_t x0 = std::max<int64_t>(x, b.left), x1 = std::min<int64_t>(x + width - 1, b.right);
  const int64_t y0 = std::max<int64_t>(y, b.top), y1 = std::min<int64_t>(y + e.size - 1, b.bottom);
  for (int64_t py = y0; py <= y1; ++py) {
    uint32_t* row = b.Row(static_cast<int32_t>(py));
    for (int64_t px = x0; px <= x1; ++px)
      if (Bit(e, glyph, static_cast<int>(py - y), static_cast<int>(px - x)))
        row[px - b.left] = colour;
  }
}

// Column after the rightmost set pixel of each glyph row, with an empty row above and
// below (index r + 1 for row r).
std::vector<int> RightEdges(const RFontEntry& e, const uint8_t* glyph, int width) {
  std::vector<int> edges(e.size + 2, 0);
  for (int r = 0; glyph != nullptr && r < e.size; ++r)
    for (int x = width - 1; x >= 0; --x)
      if (Bit(e, glyph, r, x)) {
        edges[r + 1] = x + 1;
        break;
      }
  return edges;
}

// How far the pen moves from a to b so that no pixel of b touches one of a in the same or
// a neighbouring row, never less than the carry (what a's predecessor still reaches into
// a) nor than a - b - spacing.
int KernedDistance(const RFontEntry& e, char32_t a, char32_t b, int spacing, int& carry) {
  const int wa = e.Width(static_cast<int>(a)), wb = e.Width(static_cast<int>(b));
  int d = std::max({carry, wa - wb - spacing, 0});
  const std::vector<int> right = RightEdges(e, e.Glyph(static_cast<int>(a)), wa);
  const uint8_t* gb = e.Glyph(static_cast<int>(b));
  for (int r = 0; r < e.size; ++r) {
    int leftB = e.bytesPerRow * 8;
    for (int x = 0; gb != nullptr && x < wb; ++x)
      if (Bit(e, gb, r, x)) {
        leftB = x;
        break;
      }
    d = std::max(d, std::max({right[r], right[r + 1], right[r + 2]}) - leftB);
  }
  carry = wa - d;
  return d;
}

// Lays text out from x = 0, calling draw(x, c) for every character but spaces; returns
// the width: the advances and spacings less one spacing.
template <typename Draw>
int64_t LayOut(const RFont& font, const RFontEntry& e, const std::u32string& text, Draw&& draw) {
  if (text.empty()) return 0;
  const int spacing = font.GetSpacing(), space = font.GetSpaceSize();
  int64_t x = 0;
  int carry = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U' ') {
      x += space;
      carry = 0;
    } else {
      draw(x, c);
      if (font.mode == 0) {
        x += space;
      } else if (!InRange(e, c)) {
        // Nothing drawn, no advance.
      } else if (font.mode > 0 && i + 1 < text.size() && text[i + 1] != U' ' &&
                 InRange(e, text[i + 1])) {
        x += KernedDistance(e, c, text[i + 1], spacing, carry);
      } else {
        x += e.Width(static_cast<int>(c));
        carry = 0;
      }
    }
    x += spacing;
  }
  return x - spacing;
}

int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

void Buffer::OutChar(RFont& font, Pair<int> at, int character, uint32_t colour) {
  const RFontEntry* entry = Drawable(font);
  if (entry == nullptr) {
    if (character >= 0)
      OutText(FontDesc(), at, EncodeUtf8(static_cast<char32_t>(character)), colour);
    return;
  }
  if (pixels != nullptr)
    DrawGlyph(*this, font, *entry, at.x, at.y, static_cast<char32_t>(character), colour);
}

void Buffer::OutText(RFont& font, Pair<int> at, const std::string& text, uint32_t colour) {
  const RFontEntry* entry = Drawable(font);
  if (entry == nullptr) return OutText(FontDesc(), at, text, colour);
  if (pixels == nullptr) return;
  LayOut(font, *entry, DecodeUtf8(text),
         [&](int64_t x, char32_t c) { DrawGlyph(*this, font, *entry, at.x + x, at.y, c, colour); });
}

Pair<int> Buffer::GetTextExtent(RFont& font, const std::string& text) {
  const RFontEntry* entry = Drawable(font);
  if (entry == nullptr) return GetTextExtent(FontDesc(), text);
  return {ClampToInt(LayOut(font, *entry, DecodeUtf8(text), [](int64_t, char32_t) {})),
          entry->size};
}

}  // namespace rasterkit
