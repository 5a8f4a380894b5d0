// Measures and positions of a text block.
#include "text/textlayout.h"

#include <algorithm>
#include <cmath>

#include "text/textface.h"

// Turns raw text into lines and computes where their pixels go, without drawing anything. Measures
// come from the face at its own size, are scaled by the stretch percentages and halved while
// anti-aliasing. Outline and shadow are then added unscaled, in image pixels. Splitting a line
// into words feeds the justified positions, which need one width per word.
QStringList SplitTextLines(const QString& text) {
  QString normal = text;
  // The pair goes first; otherwise "\r\n" would become two line ends and add an empty line.
  normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (normal.isEmpty()) return {};
  // Only one final line end is dropped: "a\n\n" gives "a" and an empty line.
  if (normal.endsWith(QLatin1Char('\n'))) normal.chop(1);
  return normal.split(QLatin1Char('\n'));
}

int32_t TextLineHeight(TextFace& face, const TextStyle& style) {
  const double h = face.Extent(QStringLiteral("X")).y;
  return static_cast<int32_t>(
      std::trunc(style.sizeY * h * 0.01 / style.Supersampling() + 2 * style.OutlineWidth() + 1));
}

int32_t TextWidth(TextFace& face, const TextStyle& style, const QStringList& lines) {
  int64_t widest = 1;
  for (const QString& line : lines) widest = std::max<int64_t>(widest, face.Extent(line).x);
  const double w =
      std::trunc(style.ShadowOffset() +
                 style.sizeX * static_cast<double>(widest) * 0.01 / style.Supersampling() +
                 2 * style.OutlineWidth() + 0.5);
  // Clamped while still a double, because converting an out-of-range double to int32_t is
  // undefined.
  return static_cast<int32_t>(std::clamp(w, 1.0, 2147483647.0));
}

int32_t TextHeight(TextFace& face, const TextStyle& style, const QStringList& lines) {
  const int64_t a = 1 + int64_t{lines.size()} * style.spacing;
  // One spacing comes off because the first line brings its own height: 3 lines of height 18 at
  // spacing 20 give 18 + 40 + 1 = 59.
  const int64_t h = style.ShadowOffset() + int64_t{TextLineHeight(face, style)} - style.spacing + a;
  return static_cast<int32_t>(std::clamp<int64_t>(h, INT32_MIN, INT32_MAX));
}

rasterkit::Rect BlockRect(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height) {
  const auto parts = [](int32_t position, int32_t size, int32_t& before, int32_t& after) {
    // The part before counts the anchor pixel itself, hence the + 1 below: size 10 centred spans x
    // - 4 to x + 5.
    before = position == 0 ? 1 : position == 1 ? size / 2 : size - 1;
    after = size - before;
  };
  int32_t above = 0, below = 0, leftPart = 0, rightPart = 0;
  parts(handle / 3, height, above, below);
  parts(handle % 3, width, leftPart, rightPart);
  return rasterkit::Rect(x - leftPart + 1, y - above + 1, x + rightPart, y + below);
}

// Joined again, the words give the line exactly. Two spaces in a row yield a word that is just a
// space, and a trailing space yields an empty last word.
QStringList SplitWords(const QString& line) {
  QStringList words;
  qsizetype start = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] != QLatin1Char(' ')) continue;
    words.append(line.mid(start, i + 1 - start));
    start = i + 1;
  }
  words.append(line.mid(start));
  return words;
}

std::vector<int64_t> JustifiedWordPositions(const std::vector<int64_t>& wordWidths,
                                            int64_t lineWidth, int64_t room) {
  std::vector<int64_t> positions;
  positions.reserve(wordWidths.size());
  const int64_t gaps = static_cast<int64_t>(wordWidths.size()) - 1;
  double x = 0, s = static_cast<double>(room), r = static_cast<double>(lineWidth);
  for (size_t i = 0; i < wordWidths.size(); ++i) {
    positions.push_back(static_cast<int64_t>(x));
    const double width = static_cast<double>(wordWidths[i]);
    const int64_t gapsLeft = gaps - static_cast<int64_t>(i);
    // The gap is worked out anew from what is left, so truncation does not build up. Widths 30,
    // 20, 10 in room 100: gaps of 20 and 20, positions 0, 50, 90.
    const double gap = gapsLeft > 0 ? (s - r) / static_cast<double>(gapsLeft) : 0.0;
    x = std::trunc(width + gap + x);
    s = std::trunc(s - (width + gap));
    r -= width;
  }
  return positions;
}
