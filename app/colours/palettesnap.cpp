#include "colours/palettesnap.h"

#include <cstdlib>

namespace {

// One axis against the work area (workEnd: the first position past it): near the far
// edge the bar ends there, near or beyond the near edge it starts there.
int SnapToWork(int start, int size, int workStart, int workEnd) {
  if (start - workStart > 6) return start + size - 1 > workEnd - 7 ? workEnd - size : start;
  return workStart;
}

}  // namespace

QPoint SnapPaletteBar(const QRect& bar, const QRect& work, int barBottom,
                      const QList<QRect>& windows) {
  const int left = bar.left(), top = bar.top(), w = bar.width(), h = bar.height();
  QPoint to(SnapToWork(left, w, work.left(), work.left() + work.width()),
            SnapToWork(top, h, work.top(), work.top() + work.height()));
  if (std::abs(top - barBottom) < 7) to.setY(barBottom);
  // Every comparison uses the position the bar was moved to; a later window wins.
  for (const QRect& window : windows) {
    const int x = window.left(), y = window.top();
    if (std::abs(left - (x + window.width()) + 1) < 7)
      to.setX(x + window.width());
    else if (std::abs(x - w - left + 1) < 7)
      to.setX(x - w);
    if (std::abs(top - (y + window.height()) + 1) < 7)
      to.setY(y + window.height());
    else if (std::abs(top + h - 1 - y) < 7)
      to.setY(y - h);
  }
  return to;
}
