/*
 * Draws four simple button pictures with vector shapes and packs each into an icon. One drawing
 * routine works on a 16 x 16 grid, and the painter's scale turns the same coordinates into a 16
 * and a 32 pixel version, so a shape is described once for both sizes.
 */
#include "window/barglyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kInk(0x30, 0x30, 0x30), kPaper(0xfa, 0xfa, 0xf5), kBody(0x9a, 0xa0, 0xa8),
    kGlass(0x5a, 0x9a, 0xd8), kRed(0xc8, 0x30, 0x28);

// Draws on a 16 x 16 grid.
void Paint(QPainter& p, BarGlyph glyph) {
  // A line one unit wide centred on a half coordinate fills exactly one pixel at size 16, which is
  // why the outlines sit at 1.5, 4.5 and so on.
  p.setPen(QPen(kInk, 1));
  switch (glyph) {
    case BarGlyph::Printer:
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));  // paper going in
      p.setBrush(kBody);
      p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4.5, 10.5, 7, 4));  // the printed page
      p.setPen(QPen(kInk, 0.8));
      p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
      break;
    case BarGlyph::Scanner:
      p.setBrush(kBody);
      p.drawRect(QRectF(1.5, 8.5, 13, 5));
      p.setBrush(kGlass);
      p.drawRect(QRectF(3.5, 9.5, 9, 1.5));
      p.setBrush(kBody.lighter(120));  // the open lid
      p.drawPolygon(QPolygonF({QPointF(1.5, 8.5), QPointF(3.5, 2.5), QPointF(14.5, 2.5),
                               QPointF(14.5, 8.5)}));
      break;
    case BarGlyph::CloseAll:
      // Each window covers part of the one before; the last spans 7.5 to 15.5 and stays inside the
      // grid.
      for (const double offset : {0.0, 3.0, 6.0}) {  // a stack of windows
        p.setBrush(kPaper);
        p.drawRect(QRectF(1.5 + offset, 1.5 + offset, 8, 7));
        p.fillRect(QRectF(2 + offset, 2 + offset, 7.5, 2), kGlass);
      }
      // The cross comes last so that it lies over the windows.
      p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(9, 10), QPointF(14, 15));
      p.drawLine(QPointF(14, 10), QPointF(9, 15));
      break;
    case BarGlyph::WebPage:
      p.setBrush(kGlass);
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));  // a globe
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(5, 1.5, 6, 13));
      p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
      p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
      break;
  }
}

}  // namespace

QIcon DrawBarGlyph(BarGlyph glyph) {
  QIcon icon;
  for (const int size : {16, 32}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 32 the factor is 2, so the one-unit pen becomes two pixels wide as well.
    painter.scale(size / 16.0, size / 16.0);
    Paint(painter, glyph);
    // The painter must release the pixmap before the icon takes it, since copying a pixmap that is
    // being painted forces a deep copy.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
