// Drawing a block of text into an image: each line drawn once into a scratch buffer in
// the face's size, then scaled into place with its shadow and outline.
#pragma once

#include <QStringList>
#include <cstdint>

#include "rasterkit/buffer.h"

class TextFace;
struct TextStyle;

struct TextColors {
  uint32_t draw = 0, back = 0, shadow = 0;  // 0x00RRGGBB
};

// What could not be drawn as asked; such a line is drawn as a 4 x 4 transparent block.
// A scratch line is held to the library's image limits.
struct TextTrouble {
  bool fontTooBig = false;        // a line is too large for its scratch buffer
  bool justifiedTooWide = false;  // a justified line would be wider than a scratch buffer may be
  bool Any() const { return fontTooBig || justifiedTooWide; }
};

// Draws lines into target with the block's top-left corner at (left, top); blockWidth is
// the block's measured width (TextWidth). Only target's pixels change.
TextTrouble RenderText(rasterkit::Buffer& target, int32_t left, int32_t top,
                       const QStringList& lines, TextFace& face, const TextStyle& style,
                       int32_t blockWidth, const TextColors& colors);
