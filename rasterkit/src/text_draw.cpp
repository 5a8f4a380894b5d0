// System-font text into buffers: the text box (extent plus the overhangs of the first and
// last characters) and hard-edged drawing clipped to it.
#include <algorithm>
#include <climits>
#include <string>

#include "rasterkit/buffer.h"
#include "rasterkit/text.h"
#include "text_faces.h"
#include "text_utf8.h"

namespace rasterkit {

namespace {

struct TextBox {
  int64_t width = 0;
  int32_t height = 0;
  int64_t overhang = 0;  // left overhang of the first character; the glyphs start this far right
  int64_t extent = 0;    // sum of the advances
};

// A and C widths are the blank columns before and after a glyph's ink inside its advance;
// the negative ones widen the box so that no ink of the first or last character falls
// outside it.
TextBox Measure(SelectedFace& face, const std::u32string& text) {
  TextBox box;
  box.height = face.Metrics().ascent + face.Metrics().descent;
  if (text.empty()) return box;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool edge = i == 0 || i + 1 == text.size();
    const MonoGlyph g = face.Glyph(text[i], edge);
    box.extent += g.advance;
    if (i == 0 && g.left < 0) box.overhang = -g.left;
    if (i + 1 == text.size()) {
      const int64_t c = int64_t{g.advance} - g.left - g.width;
      if (c < 0) box.width -= c;
    }
  }
  box.width += box.extent + box.overhang;
  return box;
}

int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Sets the pixels of clip from column x for width columns and from row y for rows rows.
void FillClipped(Buffer& b, const Rect& clip, int64_t x, int64_t y, int64_t width, int64_t rows,
                 uint32_t colour) {
  const int64_t l = std::max<int64_t>(x, clip.left),
                r = std::min<int64_t>(x + width - 1, clip.right);
  const int64_t t = std::max<int64_t>(y, clip.top),
                bottom = std::min<int64_t>(y + rows - 1, clip.bottom);
  for (int64_t row = t; row <= bottom; ++row)
    for (int64_t col = l; col <= r; ++col)
      b.At(static_cast<int32_t>(col), static_cast<int32_t>(row)) = colour;
}

}  // namespace

Pair<int> Buffer::GetTextExtent(const FontDesc& font, const std::string& text) {
  if (text.empty()) return {0, 0};
  SelectedFace face(font);
  const TextBox box = Measure(face, DecodeUtf8(text));
  return {ClampToInt(box.width), box.height};
}

void Buffer::OutText(const FontDesc& font, Pair<int> at, const std::string& text, uint32_t colour) {
  if (text.empty() || pixels == nullptr) return;
  const std::u32string chars = DecodeUtf8(text);
  SelectedFace face(font);
  const TextBox box = Measure(face, chars);
  // The text box clipped to the buffer; nothing is drawn outside it.
  const int64_t boxRight = int64_t{at.x} + box.width - 1,
                boxBottom = int64_t{at.y} + box.height - 1;
  const Rect clip(std::max(at.x, left), std::max(at.y, top),
                  ClampToInt(std::min<int64_t>(boxRight, right)),
                  ClampToInt(std::min<int64_t>(boxBottom, bottom)));
  if (clip.Empty()) return;

  const FaceMetrics& metrics = face.Metrics();
  const int64_t origin = int64_t{at.x} + box.overhang;
  const int64_t baseline = int64_t{at.y} + metrics.ascent;
  int64_t pen = origin;
  for (const char32_t c : chars) {
    const MonoGlyph g = face.Glyph(c, true);
    for (int32_t gy = 0; gy < g.rows; ++gy) {
      const int64_t y = baseline - g.top + gy;
      if (y < clip.top || y > clip.bottom) continue;
      uint32_t* row = Row(static_cast<int32_t>(y));
      for (int32_t gx = 0; gx < g.width; ++gx) {
        const int64_t x = pen + g.left + gx;
        if (x >= clip.left && x <= clip.right && g.Covers(gx, gy)) row[x - left] = colour;
      }
    }
    pen += g.advance;
  }
  if (font.underline)
    FillClipped(*this, clip, origin, baseline + metrics.underlineTop, box.extent,
                metrics.underlineThickness, colour);
  if (font.strikeOut)
    FillClipped(*this, clip, origin, baseline + metrics.strikeTop, box.extent,
                metrics.strikeThickness, colour);
}

}  // namespace rasterkit
