/*
 * Turns a window's size, border style and icon bits into pixel rectangles for a caption bar, and
 * works out gradient bands and menu states, as pure functions without shared state. The layout
 * runs from the outside in: the frame insets and bar height come first, then the button strip is
 * reserved at the right edge, and the title gets what is left between icon and strip. Single
 * buttons are then placed leftwards from the close button. Everything hangs on the close bit:
 * without it there is no icon, strip or button, and the title takes the whole bar less its
 * margins.
 */
#include "comps/marscaplayout.h"

#include <cstdlib>

namespace {

// The right and bottom edges are exclusive, so neighbouring areas can share an edge value.
// QRect::right() would give one less, which is why the layout works on plain ints.
QRect FromEdges(int left, int top, int right, int bottom) {
  return {left, top, right - left, bottom - top};
}

bool IsToolWindow(TFormBorderStyle style) {
  return style == bsToolWindow || style == bsSizeToolWin;
}

uint8_t ShownButtons(TFormBorderStyle style, uint8_t icons) {
  if (style == bsNone || !(icons & biSystemMenu)) return 0;
  if (IsToolWindow(style)) return biSystemMenu;
  // For bsSizeable with biSystemMenu | biMinimize (3) the pairing below gives 7: maximise takes up
  // a cell although it was not asked for. A dialog loses both bits first, so it never gets the
  // pair.
  uint8_t shown = icons & (biSystemMenu | biMinimize | biMaximize | biHelp);
  if (style == bsSingle || style == bsSizeable) shown &= ~biHelp;
  if (style == bsDialog) shown &= ~(biMinimize | biMaximize);
  // Minimise and maximise come as a pair; the one not allowed is shown disabled.
  if (shown & (biMinimize | biMaximize)) shown |= biMinimize | biMaximize;
  return shown;
}

}  // namespace

CaptionLayout CalculateCaption(QSize window, TFormBorderStyle style, uint8_t borderIcons,
                               bool iconic, const CaptionMetrics& m) {
  CaptionLayout out;
  if (iconic) {
    out.frameX = m.dlgFrameX;
    out.frameY = m.dlgFrameY;
  } else if (style == bsSizeable || style == bsSizeToolWin) {
    out.frameX = m.sizeFrameX;
    out.frameY = m.sizeFrameY;
  } else if (style != bsNone) {
    out.frameX = m.dlgFrameX;
    out.frameY = m.dlgFrameY;
  }
  // bsNone keeps height 0, so its caption rectangle is empty.
  if (style != bsNone)
    out.captionHeight = (IsToolWindow(style) ? m.smallCaptionHeight : m.captionHeight) - 1;

  // The vertical frame metric insets the left edge and the horizontal one the top.
  const int left = out.frameY, top = out.frameX;
  const int right = window.width() - out.frameY, bottom = top + out.captionHeight;
  out.caption = FromEdges(left, top, right, bottom);
  out.shownButtons = ShownButtons(style, borderIcons);
  const bool close = out.shownButtons & biSystemMenu;

  int iconRight = left;
  if ((style == bsSingle || style == bsSizeable) && close) iconRight = left + m.buttonWidth;
  out.icon = FromEdges(left, top, iconRight, bottom);

  int buttonsLeft = right;
  if (close) {
    int width = m.smallButtonWidth;
    if (!IsToolWindow(style)) {
      int cells = 1;
      for (uint8_t bit : {biMinimize, biMaximize, biHelp})
        cells += (out.shownButtons & bit) ? 1 : 0;
      // With the default metrics and three buttons in a bar ending at 644, the strip is 3 * 16 =
      // 48 wide and starts at 594, so the title ends at 592, just where the minimise button
      // begins.
      width = cells * (m.buttonWidth - 2);
    }
    buttonsLeft = right - width - 2;
  }
  out.buttons = FromEdges(buttonsLeft, top + 2, right, bottom - 2);
  out.title = FromEdges(iconRight + 2, top + 2, buttonsLeft - 2, bottom - 2);

  if (!close) return out;
  if (IsToolWindow(style)) {
    out.button[sbClose] = {true,
                           true,
                           out.buttons.left() + 2,
                           out.buttons.top(),
                           out.buttons.width() - 4,
                           out.buttons.height()};
    return out;
  }
  const int bw = m.buttonWidth - 2, bh = m.buttonHeight - 4;
  out.button[sbClose] = {true, true, right - m.buttonWidth, out.buttons.top(), bw, bh};
  // Leaves a two-pixel gap beside the close button; the others touch each other.
  int x = out.button[sbClose].DLeft - 2;
  for (TMarsCaptionSystemButtonKind kind : {sbMaximize, sbMinimize, sbHelp}) {
    // The kind's value is the bit's position: sbMaximize 2 gives 4, which is biMaximize.
    if (!(out.shownButtons & (1u << kind))) continue;
    out.button[kind] = {true, true, x - bw, out.buttons.top(), bw, bh};
    x -= bw;
  }
  // Reads the requested icons, since shownButtons has both bits set for the pair.
  out.button[sbMaximize].enabled = borderIcons & biMaximize;
  out.button[sbMinimize].enabled = borderIcons & biMinimize;
  return out;
}

// The two extra pixels take the close button's area to the bar's right edge.
QRect ButtonHitRect(TMarsCaptionSystemButtonKind kind, const CaptionButtonPlace& p) {
  return FromEdges(p.DLeft, p.DTop - 2, p.DLeft + p.DWidth + (kind == sbClose ? 2 : 0),
                   p.DTop + p.DHeight + 2);
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;
  // Adding half the divisor rounds only magnitudes correctly, so the sign is put back afterwards:
  // -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
  const int64_t magnitude =
      (std::llabs(product) + std::llabs(int64_t{c}) / 2) / std::llabs(int64_t{c});
  return static_cast<int>((product < 0) != (c < 0) ? -magnitude : magnitude);
}

std::vector<GradientBand> GradientBands(int width, int numColors, QColor begin, QColor end) {
  std::vector<GradientBand> bands;
  if (numColors < 1) return bands;
  bands.reserve(numColors);
  const auto channel = [numColors](int from, int to, int i) {
    // Dividing by numColors - 1 makes the last band exactly the end colour. A single band is
    // handled apart, as the divisor would be 0.
    return numColors < 2 ? from : from + MulDiv(i, to - from, numColors - 1);
  };
  for (int i = 0; i < numColors; ++i) {
    // Each band ends at the value the next one starts from, so rounding leaves no gaps; with more
    // colours than pixels some bands are empty.
    bands.push_back(
        {MulDiv(i, width, numColors), MulDiv(i + 1, width, numColors),
         qRgb(channel(begin.red(), end.red(), i), channel(begin.green(), end.green(), i),
              channel(begin.blue(), end.blue(), i))});
  }
  return bands;
}

SystemMenuState SystemMenuItems(bool zoomed, bool iconic, bool canMinimize, bool canMaximize) {
  SystemMenuState s;
  // If both flags are set, zoomed wins and only maximise is switched off here.
  if (zoomed || iconic) {
    s.defaultItem = SysCommand::Restore;
    s.size = s.move = false;
    (zoomed ? s.maximize : s.minimize) = false;
  } else {
    s.restore = false;
  }
  if (!canMaximize) s.maximize = false;
  if (!canMinimize) s.minimize = false;
  return s;
}
