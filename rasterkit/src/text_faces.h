// The shared state of system-font text: FreeType, the faces opened so far and the lock
// that serialises their use; glyphs come out rendered in monochrome.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <mutex>
#include <vector>

#include "rasterkit/text.h"

namespace rasterkit {

struct MonoGlyph {
  int32_t left = 0;          // first ink column, relative to the pen
  int32_t top = 0;           // first ink row, counted upwards from the baseline
  int32_t width = 0;         // ink columns
  int32_t rows = 0;          // ink rows (0 when not rendered or empty)
  int32_t advance = 0;       // pen movement in whole pixels
  std::vector<uint8_t> ink;  // width x rows, row by row; 1 where the glyph covers the pixel

  bool Covers(int32_t x, int32_t y) const { return ink[static_cast<size_t>(y) * width + x] != 0; }
};

// Whole-pixel vertical metrics of the selected face. Rows are counted downwards from the
// baseline (negative above it).
struct FaceMetrics {
  int32_t ascent = 0;   // rows above the baseline
  int32_t descent = 0;  // rows below it
  int32_t underlineTop = 1, underlineThickness = 1;
  int32_t strikeTop = -1, strikeThickness = 1;
};

// Holds the text lock for its whole life (released on every exit, exceptions included)
// and has the face of one font description selected at its height, with bold and italic
// made up when the face lacks them. Raises std::runtime_error when no face can be opened.
class SelectedFace {
 public:
  explicit SelectedFace(const FontDesc& font);
  SelectedFace(const SelectedFace&) = delete;
  SelectedFace& operator=(const SelectedFace&) = delete;

  const FaceMetrics& Metrics() const { return metrics_; }
  // The glyph of code point c (the face's missing-glyph shape when it has none); only
  // the advance unless render is set.
  MonoGlyph Glyph(char32_t c, bool render);

 private:
  std::unique_lock<std::mutex> lock_;
  FT_Face face_ = nullptr;
  bool emboldened_ = false;
  FaceMetrics metrics_;
};

}  // namespace rasterkit
