// Scaled text lines with shadow and outline.
#include "text/textrender.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "text/textface.h"
#include "text/textlayout.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

// Draws each text line once and stamps that single scratch image repeatedly into the target,
// recolouring it between stamps. Layers go from back to front: shadow, outline, then the text
// itself, so the order of stamps and colour changes matters. The transparent value lies above the
// 24 colour bits, so no 0x00RRGGBB ink can match it. Lines that cannot get a scratch buffer are
// reported to the caller while the remaining lines are still drawn.
constexpr uint32_t kClear = 0x01000000;  // scratch pixels that let the image show through

// A scratch buffer of w x h filled with kClear; false when that size is not allowed or
// there is no memory for it.
bool MakeScratch(Buffer& scratch, int64_t w, int64_t h) {
  // Tested on the 64-bit sizes, before they are narrowed to int for the allocation.
  if (!rasterkit::ImageSizeAllowed(w, h)) return false;
  try {
    scratch.Alloc(Pair<int>(static_cast<int>(w), static_cast<int>(h)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  scratch.Box(scratch.Bounds(), kClear);
  return true;
}

// The line drawn at its natural width, or spread over room pixels when justified.
bool DrawLine(Buffer& scratch, TextFace& face, const QString& line, Pair<int> size, bool justified,
              int64_t room, uint32_t colour) {
  if (!justified) {
    if (!MakeScratch(scratch, size.x, size.y)) return false;
    face.Draw(scratch, Pair<int>(0, 0), line, colour);
    return true;
  }
  // The scratch is as wide as the room, not the line, so that scaling it fills the block.
  if (!MakeScratch(scratch, room, size.y)) return false;
  const QStringList words = SplitWords(line);
  std::vector<int64_t> widths;
  widths.reserve(static_cast<size_t>(words.size()));
  for (const QString& word : words) widths.push_back(face.Extent(word).x);
  const std::vector<int64_t> at = JustifiedWordPositions(widths, size.x, room);
  for (qsizetype i = 0; i < words.size(); ++i)
    if (at[static_cast<size_t>(i)] <= INT32_MAX)
      face.Draw(scratch, Pair<int>(static_cast<int>(at[static_cast<size_t>(i)]), 0), words[i],
                colour);
  return true;
}

int32_t Round(double v) { return static_cast<int32_t>(std::trunc(v + 0.5)); }

}  // namespace

TextTrouble RenderText(Buffer& target, int32_t left, int32_t top, const QStringList& lines,
                       TextFace& face, const TextStyle& style, int32_t blockWidth,
                       const TextColors& colors) {
  TextTrouble trouble;
  const double sx = style.sizeX * 0.01 / style.Supersampling(),
               sy = style.sizeY * 0.01 / style.Supersampling();
  const int32_t o = style.OutlineWidth(), d = style.ShadowOffset();
  const int mode = style.antiAlias ? 1 : 0;
  const bool justified = style.alignment == 4;
  // A block too narrow for any ink still gets a scratch line: it scales to nothing.
  const int64_t room = std::max<int64_t>(
      1, static_cast<int64_t>(
             std::trunc(std::trunc(static_cast<double>(blockWidth) - 2 * o - d) / sx)));
  // Kept in 64 bits so that adding up the spacing cannot overflow; lines beyond the 32-bit range
  // are skipped below.
  int64_t y = top;
  for (const QString& line : lines) {
    const Pair<int> size = face.Extent(line);
    Buffer scratch;
    int32_t w = 0, h = 0;
    if (size.x > 0 && size.y > 0) {
      if (DrawLine(scratch, face, line, size, justified, room, colors.draw)) {
        w = Round(scratch.Width() * sx);
        h = Round(size.y * sy);
      } else {
        (justified && rasterkit::ImageSizeAllowed(size.x, size.y) ? trouble.justifiedTooWide
                                                                  : trouble.fontTooBig) = true;
        // The replacement holds only transparent pixels, so the stamps below run as usual without
        // leaving ink.
        scratch.Free();
        MakeScratch(scratch, 4, 4);
        w = h = 4;
      }
    }
    // An empty line has no scratch and draws nothing, but y still advances, so it keeps its place
    // in the block.
    if (!scratch.Empty() && y >= INT32_MIN && y <= INT32_MAX) {
      // The full width, decorations included, is what gets aligned; left and justified lines both
      // start at the block's left edge.
      const int32_t width = d + w + 2 * o;
      int32_t x = left;
      if (style.alignment == 2) x = left + (blockWidth - width) / 2;
      if (style.alignment == 3) x = left + blockWidth - width;
      const int32_t ly = static_cast<int32_t>(y);
      const auto stamp = [&](int32_t at_x, int32_t at_y, int sampling) {
        target.Scale(scratch, Pair<int>(at_x, at_y), Pair<int>(w, h), kClear, sampling);
      };
      stamp(x + o, ly + o, 0);
      if (style.shadow) {
        scratch.ChColor(colors.draw, colors.shadow);
        if (style.outline) {
          // The nine stamps repeat the outlined shape, so the shadow is as fat as the outlined
          // text it belongs to.
          for (int32_t j = 0; j <= 2; ++j)
            for (int32_t i = 0; i <= 2; ++i) stamp(x + d + i, ly + d + j, mode);
        } else {
          stamp(x + d, ly + d, mode);
        }
      }
      if (style.outline) {
        // The source colour must be the one the scratch holds now: the shadow colour if the shadow
        // was stamped, otherwise still the drawing colour.
        scratch.ChColor(style.shadow ? colors.shadow : colors.draw, colors.back);
        // Nine stamps in the back colour cover a one-pixel border around the text, whose own place
        // is the middle one, x + 1 and ly + 1.
        for (int32_t j = 0; j <= 2; ++j)
          for (int32_t i = 0; i <= 2; ++i) stamp(x + i, ly + j, mode);
        scratch.ChColor(colors.back, colors.draw);
      } else if (style.shadow) {
        // Without an outline only the shadow has changed the ink, so the drawing colour is
        // restored from it.
        scratch.ChColor(colors.shadow, colors.draw);
      }
      stamp(x + o, ly + o, mode);
    }
    y += style.spacing;
  }
  return trouble;
}
