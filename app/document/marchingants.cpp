/*
 * Paints the zoomed selection outline as black and white dots and works out which view area they
 * can touch. The dots are computed for one phase, sorted by colour and drawn in two calls. Without
 * a zoomed outline nothing is painted and the area is empty.
 */
#include "document/marchingants.h"

#include <QPainter>
#include <QPoint>
#include <cmath>
#include <vector>

#include "document/p_udbuf.h"
#include "document/selection.h"

void DrawMarchingAnts(const UDBuffer& doc, int32_t phase, QPainter& canvas, const QRect& visible) {
  if (!doc.zoomOutline || visible.isEmpty()) return;
  const std::vector<AntDot> dots = MarchingAntsDots(
      doc, phase, rasterkit::Rect(visible.left(), visible.top(), visible.right(), visible.bottom()),
      false);
  std::vector<QPoint> black, white;
  for (const AntDot& dot : dots)
    (dot.colour == kAntBlack ? black : white).emplace_back(dot.x, dot.y);
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_Source);
  canvas.setRenderHint(QPainter::Antialiasing, false);
  // Width 0 is a cosmetic pen: dots stay one pixel wide under any canvas scaling.
  canvas.setPen(QPen(Qt::black, 0));
  canvas.drawPoints(black.data(), static_cast<int>(black.size()));
  canvas.setPen(QPen(Qt::white, 0));
  canvas.drawPoints(white.data(), static_cast<int>(white.size()));
  canvas.restore();
}

QRect MarchingAntsArea(const UDBuffer& doc, double zoom) {
  if (!doc.zoomOutline || doc.selRight < doc.selLeft || doc.selBottom < doc.selTop) return {};
  // The rescaling carries fractions from run to run, so a corner may land a pixel off
  // its own scaled position.
  const auto low = [zoom](int32_t corner) {
    return static_cast<int>(std::floor(corner * zoom)) - 1;
  };
  const auto high = [zoom](int32_t corner) {
    // The edges are inclusive, so the outline runs along corner + 1: corner 9 at zoom 1.5 gives
    // 15, plus 1 for the drift.
    return static_cast<int>(std::ceil((corner + 1.0) * zoom)) + 1;
  };
  return QRect(QPoint(low(doc.selLeft), low(doc.selTop)),
               QPoint(high(doc.selRight), high(doc.selBottom)));
}
