// The face the text tool measures and draws its lines with: an interface, so that the
// layout can be worked out with any glyph shapes, and the system font behind it.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>

#include "rasterkit/buffer.h"
#include "rasterkit/text.h"

class TextFace {
 public:
  virtual ~TextFace() = default;
  // The box of a line of text; (0, 0) for the empty text.
  virtual rasterkit::Pair<int> Extent(const QString& text) = 0;
  // Draws text with its box's top-left corner at `at`; only glyph pixels change.
  virtual void Draw(rasterkit::Buffer& target, rasterkit::Pair<int> at, const QString& text,
                    uint32_t colour) = 0;
};

// Em height in pixels of a font size in points on a 96 dpi screen, rounded to nearest.
int32_t PointsToPixels(int32_t points);

// A system font found by fontconfig.
class SystemTextFace : public TextFace {
 public:
  explicit SystemTextFace(rasterkit::FontDesc font) : font_(std::move(font)) {}
  rasterkit::Pair<int> Extent(const QString& text) override;
  void Draw(rasterkit::Buffer& target, rasterkit::Pair<int> at, const QString& text,
            uint32_t colour) override;
  const rasterkit::FontDesc& Font() const { return font_; }

 private:
  rasterkit::FontDesc font_;
};
