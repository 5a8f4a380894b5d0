// The arithmetic of image windows in the workspace: where a new window goes, how a window
// is sized to its image, which part of the image its view shows, its caption text and which
// window becomes current after a close.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <algorithm>
#include <optional>

#include "rasterkit/geometry.h"

// The least window a fit makes.
inline constexpr int kFitMinWidth = 192, kFitMinHeight = 96;

// A new window's top-left corner: the work area's corner when there is no current window
// to cascade from (none at all, or an untouched blank image); otherwise one step below
// and right of current, back at the corner once that leaves the work area.
QPoint NewWindowPosition(const QRect& work, std::optional<QPoint> current, int step);

// The view size a window at topLeft may take for an image shown at zoom: the zoomed image
// plus the frame, at least kFitMinWidth x kFitMinHeight, clipped to the work area; minus
// the frame again. Never below 1 x 1.
QSize FitAvailableSize(QSize image, double zoom, QSize frame, QPoint topLeft, const QRect& work);
// The zoom at which the image fills the available size on its tighter side.
double FitZoom(QSize image, QSize available);
// The window size for the image at zoom, its view no larger than available; extraWidth
// is room for docked tool bars.
QSize FitWindowSize(QSize image, double zoom, QSize available, QSize frame, int extraWidth);

// The image rectangle a view scrolled to (h, v) with a client of clientWidth x
// clientHeight shows at zoom.
rasterkit::Rect VisibleImageRect(int h, int v, int clientWidth, int clientHeight, double zoom);

// Mode 1 (the iconic caption) is the bare file name, or title for an untitled image;
// mode 2 is title with the zoom in percent; mode 0 picks 1 when iconic, else 2.
QString ImageCaption(int mode, bool iconic, const QString& title, const QString& fileName,
                     double zoom);

// The window that becomes current after the current one at closedIndex has closed and
// remaining windows are left; -1 when none is.
inline int NextCurrentWindow(int closedIndex, int remaining) {
  return remaining > 0 ? std::min(closedIndex, remaining - 1) : -1;
}
