#include "browser/browsegrid.h"

#include <algorithm>

namespace browsegrid {

int Columns(int clientWidth) { return std::max(1, (clientWidth + 7) / kCellWidth); }

int PanelHeight(int items, int columns) {
  return (items + columns - 1) / columns * kCellHeight + 8;
}

QRect ThumbBox(int p, int columns) {
  return {p % columns * kCellWidth + 4, p / columns * kCellHeight + 4, kBoxWidth, kBoxHeight};
}

QRect CentredThumb(int p, int columns, QSize size) {
  const QRect box = ThumbBox(p, columns);
  return {box.x() + (kBoxWidth - size.width()) / 2, box.y() + (kBoxHeight - size.height()) / 2,
          size.width(), size.height()};
}

QRect CaptionRect(int p, int columns) {
  return {p % columns * kCellWidth + 4, p / columns * kCellHeight + 100, kBoxWidth, 18};
}

Range VisibleItems(int top, int clientHeight, int columns) {
  return {top / kCellHeight * columns, (top + clientHeight) / kCellHeight * columns + columns - 1};
}

}  // namespace browsegrid
