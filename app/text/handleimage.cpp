// Painting the handle picture and telling where it was pressed.
#include "text/handleimage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <array>

namespace {

// The marker of each cell, in picture pixels: corners pointing out of the block, edge
// arrows, the centre diamond.
const std::array<QPolygon, 9>& Markers() {
  // Built once, on the first call, row by row, so that an index here is the cell number CellAt
  // gives. The first two points of each polygon are the edge paintEvent draws lit, so their order
  // matters.
  static const std::array<QPolygon, 9> markers = {
      QPolygon({{7, 13}, {7, 7}, {13, 7}}),
      QPolygon({{19, 5}, {28, 5}, {24, 1}, {23, 1}}),
      QPolygon({{40, 13}, {40, 7}, {34, 7}}),
      QPolygon({{5, 19}, {5, 28}, {1, 24}, {1, 23}}),
      QPolygon({{23, 18}, {24, 18}, {29, 23}, {29, 24}, {24, 29}, {23, 29}, {18, 24}, {18, 23}}),
      QPolygon({{42, 19}, {42, 28}, {46, 24}, {46, 23}}),
      QPolygon({{7, 34}, {7, 40}, {13, 40}}),
      QPolygon({{19, 42}, {28, 42}, {24, 46}, {23, 46}}),
      QPolygon({{40, 34}, {40, 40}, {34, 40}}),
  };
  return markers;
}

}  // namespace

HandleImage::HandleImage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("HandleImg"));
  setFixedSize(48, 48);
}

int32_t HandleImage::CellAt(int x, int y) {
  // Checked before dividing, because -5 / 16 is 0 in C++ and would pass for the first column.
  // Inside, (40, 20) gives 2 + 1 * 3 = 5.
  if (x < 0 || y < 0 || x >= 48 || y >= 48) return -1;
  return x / 16 + (y / 16) * 3;
}

void HandleImage::SetHandle(int32_t cell) {
  // The -1 of CellAt may be passed in and keeps the present choice; the same cell again costs no
  // repaint.
  if (cell < 0 || cell > 8 || cell == handle_) return;
  handle_ = cell;
  update();
}

void HandleImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.color(QPalette::Button));
  for (int32_t cell = 0; cell < 9; ++cell) {
    const QPolygon& marker = Markers()[static_cast<size_t>(cell)];
    painter.setBrush(cell == handle_ ? colours.color(QPalette::Shadow)
                                     : colours.color(QPalette::Button));
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawPolygon(marker);
    // The lit edge on the side of the light.
    painter.setPen(colours.color(QPalette::Light));
    // Drawn after the polygon, since it covers part of the dark outline.
    painter.drawLine(marker.point(0), marker.point(1));
  }
}

void HandleImage::mousePressEvent(QMouseEvent* event) {
  // Calling an empty std::function throws, hence the test. A press does not move the handle here;
  // the receiver has to call SetHandle.
  if (event->button() == Qt::LeftButton && OnMouseDown)
    OnMouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}
