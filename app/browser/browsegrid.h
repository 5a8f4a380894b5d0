// Where the browser's cells sit: 135 x 118 cells in as many columns as the view's width
// holds, each with its 120 x 90 thumbnail box and the caption under it.
#pragma once

#include <QRect>
#include <QSize>

namespace browsegrid {

inline constexpr int kCellWidth = 135, kCellHeight = 118;
inline constexpr int kBoxWidth = 120, kBoxHeight = 90;
inline constexpr int kCells = 60;  // at most this many cells exist, recycled as the view scrolls

// Columns for a view client width; at least one.
int Columns(int clientWidth);
// The height of the panel that holds items in columns.
int PanelHeight(int items, int columns);
// Item p's thumbnail box, and a thumbnail of size centred in it.
QRect ThumbBox(int p, int columns);
QRect CentredThumb(int p, int columns, QSize size);
QRect CaptionRect(int p, int columns);

// The items a view shows at scroll position top and client height, first..last
// (last may lie past the items).
struct Range {
  int first, last;
};
Range VisibleItems(int top, int clientHeight, int columns);

}  // namespace browsegrid
