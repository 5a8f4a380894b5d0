// Where the floating palette bar settles when it is moved: onto the work area's edges,
// hanging from the main window's bar, and beside, above or below an image window.
#pragma once

#include <QList>
#include <QRect>

// bar: the bar's proposed rectangle; work: the work area; barBottom: the last row of the
// main window's bar; windows: the image windows. Everything in one coordinate system.
QPoint SnapPaletteBar(const QRect& bar, const QRect& work, int barBottom,
                      const QList<QRect>& windows);
