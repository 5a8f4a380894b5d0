// Effect dialog layout arithmetic.
#include "effects/compformlayout.h"

#include <algorithm>
#include <cmath>

// Stacks the parameter rows and turns their summed height into the dialog's size, the places of
// its controls and its spot on the screen. DialogRowKinds reads type and visibility from the
// descriptor texts; ParameterRowsHeight and ParameterRowTops both add ParameterRowHeight for shown
// rows only, so sum and tops agree. LayoutEffectDialogGeometry takes such a sum and widens the
// dialog when a thumbnail goes beside the rows. The functions keep no state between calls.
int ParameterRowHeight(int type) {
  switch (type) {
    case ParButton:
      return 26;
    case ParCheck:
      return 23;
    case ParFloat:
      return 25;
    case ParImage:
      return 94;
    case ParInt:
      return 25;
    case ParList:
      return 26;
    case ParColor:
      return 27;
    case ParPoint:
      return 26;
    case ParSlider:
      return 22;
    case ParText:
      return 20;
    default:
      return 0;
  }
}

std::array<DialogRowKind, kMaxEffectParams> DialogRowKinds(
    const std::array<std::string, kMaxEffectParams>& parText, int level) {
  std::array<DialogRowKind, kMaxEffectParams> rows{};
  for (size_t i = 0; i < rows.size(); ++i) {
    // The first entry under three characters ends the list: entries after it stay ParNone even if
    // they hold text.
    if (parText[i].size() < 3) break;
    const ParamEntry entry = ParseParamEntry(parText[i]);
    rows[i] = {entry.type, entry.type != ParNone && entry.Shown(level)};
  }
  return rows;
}

int ParameterRowsHeight(const std::array<DialogRowKind, kMaxEffectParams>& rows) {
  int height = 0;
  for (const DialogRowKind& row : rows)
    if (row.shown) height += ParameterRowHeight(row.type);
  return height;
}

std::array<int, kMaxEffectParams> ParameterRowTops(
    const std::array<DialogRowKind, kMaxEffectParams>& rows) {
  std::array<int, kMaxEffectParams> tops{};
  int top = kFirstRowTop;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Stored before the row's own height is added: a hidden integer row followed by a shown check
    // box gives both the top 4.
    tops[i] = top;
    if (rows[i].shown) top += ParameterRowHeight(rows[i].type);
  }
  return tops;
}

namespace {

// trunc(side * scale), at least 1; the product in double precision, so that a scale held
// in single precision keeps its exact value.
int ScaledSide(int side, double scale) {
  // A side of 10 at scale 0.045 gives 0.45, which truncates to 0 and is raised to 1.
  return std::max(1, static_cast<int>(std::trunc(side * scale)));
}

}  // namespace

QSize EffectThumbnailSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const auto scale = static_cast<float>(
      std::min(double(kThumbnailMax.width()) / width, double(kThumbnailMax.height()) / height));
  return {ScaledSide(width, double(scale)), ScaledSide(height, double(scale))};
}

QSize ImageChoiceSize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  const double scale =
      std::min(double(kThumbnailMax.width()) / width, double(kThumbnailMax.height()) / height);
  return {ScaledSide(width, scale), ScaledSide(height, scale)};
}

// With nonClient 30, rows of 50 and a 1200 x 600 image, the height is 147, the thumbnail 120 x 60
// and its column 132, so the dialog is 396 wide, the thumbnail sits at (266, 18) and the buttons
// at 69.
EffectDialogGeometry LayoutEffectDialogGeometry(int nonClient, int rowsHeight, bool withThumbnail,
                                                QSize image) {
  EffectDialogGeometry g;
  int height = nonClient + rowsHeight + 2 + 65;  // the rows, then the button area
  int width = kDialogClientWidth;
  if (withThumbnail) {
    const QSize thumb = EffectThumbnailSize(image.width(), image.height());
    height = std::max(height, nonClient + thumb.height() + 38);
    const int column = std::max(122, thumb.width() + 12);
    width += column;
    g.thumbnail = true;
    g.thumbnailBounds =
        QRect(260 + (column - thumb.width()) / 2, (height - nonClient - thumb.height() - 21) / 2,
              thumb.width(), thumb.height());
  }
  g.size = QSize(width, height);
  g.buttonsTop = height - nonClient - 48;
  g.copyrightTop = g.buttonsTop - 15;
  g.instPreviewTop = g.buttonsTop + 26;
  g.okCancelTop = g.buttonsTop + 24;
  return g;
}

QPoint PlaceEffectDialog(const QRect& view, QSize dialog, const QRect& area) {
  int x = view.left() + (view.width() - dialog.width()) / 4;
  int y = view.top() + (view.height() - dialog.height()) / 4;
  x = std::max(x, area.left());
  // Left plus width is used because QRect::right() is one less than the true edge.
  if (x + dialog.width() > area.left() + area.width())
    x = area.left() + area.width() - dialog.width();
  y = std::max(y, area.top());
  if (y + dialog.height() > area.top() + area.height())
    y = area.top() + area.height() - dialog.height();
  return {x, y};
}
