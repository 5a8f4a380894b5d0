/*
 * Computes window positions, sizes and captions from plain values, with no state between calls.
 * FitAvailableSize yields the kind of view size that FitZoom and FitWindowSize take as available:
 * it subtracts the frame, and FitWindowSize adds it back. Cascading relies on NextCascadePosition,
 * as the Cascade command does.
 */
#include "window/windowgeometry.h"

#include <QFileInfo>
#include <cmath>

#include "window/windowmenu.h"

using rasterkit::Rect;

QPoint NewWindowPosition(const QRect& work, std::optional<QPoint> current, int step) {
  if (!current) return work.topLeft();
  return NextCascadePosition(*current, work.topLeft(), work, step);
}

namespace {

// One side of the fit: the zoomed image plus the frame, at least least, ending before the
// work area's far edge; then without the frame, at least 1.
int FitSide(int image, double zoom, int frame, int least, int start, int workEnd) {
  // Image 100 at zoom 1.5 with frame 10 makes 160, raised to a least of 192.
  int side = std::max(static_cast<int>(std::trunc(image * zoom + 0.5 + frame)), least);
  // This limit overrides the least size: from start 900 with workEnd 1000, 192 becomes 99.
  if (start + side >= workEnd) side = workEnd - start - 1;
  // A start at or beyond the work area's end makes side negative, and the result is then 1.
  return std::max(side - frame, 1);
}

}  // namespace

QSize FitAvailableSize(QSize image, double zoom, QSize frame, QPoint topLeft, const QRect& work) {
  return {FitSide(image.width(), zoom, frame.width(), kFitMinWidth, topLeft.x(),
                  work.left() + work.width()),
          FitSide(image.height(), zoom, frame.height(), kFitMinHeight, topLeft.y(),
                  work.top() + work.height())};
}

double FitZoom(QSize image, QSize available) {
  // The divisor is at least 1, so an empty image causes no division by zero.
  const double horizontal = static_cast<double>(available.width()) / std::max(image.width(), 1);
  const double vertical = static_cast<double>(available.height()) / std::max(image.height(), 1);
  return std::min(horizontal, vertical);
}

QSize FitWindowSize(QSize image, double zoom, QSize available, QSize frame, int extraWidth) {
  const auto zoomed = [zoom](int side) { return static_cast<int>(std::trunc(side * zoom + 0.5)); };
  // The cap covers the view alone; frame and extraWidth come on top.
  return {std::min(zoomed(image.width()), available.width()) + frame.width() + extraWidth,
          std::min(zoomed(image.height()), available.height()) + frame.height()};
}

Rect VisibleImageRect(int h, int v, int clientWidth, int clientHeight, double zoom) {
  const auto at = [zoom](int screen) { return static_cast<int32_t>(std::trunc(screen / zoom)); };
  // Both corners are inclusive, hence the -1: h 100, width 200 and zoom 2 give 50 to 149.
  return {at(h), at(v), at(clientWidth + h - 1), at(clientHeight + v - 1)};
}

QString ImageCaption(int mode, bool iconic, const QString& title, const QString& fileName,
                     double zoom) {
  if (mode == 0) mode = iconic ? 1 : 2;
  if (mode == 1) return fileName.isEmpty() ? title : QFileInfo(fileName).fileName();
  // The percentage is cut, not rounded: 0.666 shows as 66.
  return QStringLiteral("%1 [%2%]").arg(title).arg(static_cast<int64_t>(std::trunc(zoom * 100)));
}
