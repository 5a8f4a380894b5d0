// Where the text tool's lines go: the measures of a text block (line height, width and
// height with stretch, outline and shadow), the block's rectangle around its anchor, and
// the word positions of a justified line.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "rasterkit/geometry.h"

class TextFace;

// How a block of text is laid out and decorated.
struct TextStyle {
  double sizeX = 100.0, sizeY = 100.0;  // horizontal and vertical stretch in percent
  bool antiAlias = false;               // the face is twice the size and the lines are scaled down
  bool outline = false;
  bool shadow = false;
  int32_t shadowDepth = 2;  // offset of the shadow in pixels
  int32_t spacing = 0;      // from one line's top to the next, in pixels
  int32_t alignment = 1;    // 1 left, 2 centred, 3 right, 4 justified

  int32_t Supersampling() const { return antiAlias ? 2 : 1; }
  int32_t OutlineWidth() const { return outline ? 1 : 0; }
  int32_t ShadowOffset() const { return shadow ? shadowDepth : 0; }
};

// The lines of a text, split at line ends ("\n", "\r\n" or "\r"); a final line end
// starts no further line, so the empty text has no lines.
QStringList SplitTextLines(const QString& text);

// Height of one line: that of "X" scaled, with the outline on both sides and one pixel.
int32_t TextLineHeight(TextFace& face, const TextStyle& style);
// Width of the block: the widest line (at least 1) scaled, with shadow and outline.
int32_t TextWidth(TextFace& face, const TextStyle& style, const QStringList& lines);
// Height of the block: the first line's height, the spacing to each further line, the
// shadow and one pixel.
int32_t TextHeight(TextFace& face, const TextStyle& style, const QStringList& lines);

// The block of width x height whose anchor is (x, y) at handle 0..8 (row handle / 3:
// top, middle, bottom; column handle % 3: left, centre, right), inclusive.
rasterkit::Rect BlockRect(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height);

// Left edges of the words of a justified line of natural width lineWidth spread over
// room pixels. wordWidths: each word with its trailing space; the gaps between them
// share what the room leaves, the last word gets none.
std::vector<int64_t> JustifiedWordPositions(const std::vector<int64_t>& wordWidths,
                                            int64_t lineWidth, int64_t room);
// The words of a line, each with the space that ends it; one word per space plus the
// last, so a line without spaces is one word.
QStringList SplitWords(const QString& line);
