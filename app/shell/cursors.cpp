#include "shell/cursors.h"

#include <QBitmap>
#include <QPainter>
#include <array>

namespace {

constexpr int kFirstIndex = crCross;
constexpr int kCount = crClosedHand - crCross + 1;
// Kept until the process ends: cursors must not outlive the application object's
// destruction order, so the table is never destroyed.
std::array<QCursor, kCount>& Table() {
  static auto* table = new std::array<QCursor, kCount>;
  return *table;
}

// A 32 x 32 cross-hair with an optional mark beside it ('+', '-', 'v'): the selection
// tools show what a click adds, removes or confirms.
QCursor CrossHair(char mark) {
  QBitmap shape(32, 32), mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  for (QBitmap* layer : {&shape, &mask}) {
    QPainter painter(layer);
    painter.setPen(Qt::color1);
    painter.drawLine(15, 2, 15, 12);
    painter.drawLine(15, 18, 15, 28);
    painter.drawLine(2, 15, 12, 15);
    painter.drawLine(18, 15, 28, 15);
    if (mark == '+' || mark == '-') painter.drawLine(20, 24, 26, 24);
    if (mark == '+') painter.drawLine(23, 21, 23, 27);
    if (mark == 'v')
      painter.drawPolyline(QPolygon({QPoint(19, 24), QPoint(22, 27), QPoint(28, 20)}));
  }
  return QCursor(shape, mask, 15, 15);
}

}  // namespace

void InstallProgramCursors() {
  static const struct {
    int index;
    char crossMark;  // 0: a shape of the platform's own
    Qt::CursorShape shape;
  } kCursors[] = {
      {crCross, ' ', Qt::CrossCursor},      {crCrossPlus, '+', Qt::CrossCursor},
      {crCrossMinus, '-', Qt::CrossCursor}, {crCrossOk, 'v', Qt::CrossCursor},
      {crFill, 0, Qt::PointingHandCursor},  {crHand, 0, Qt::PointingHandCursor},
      {crMoveHand, 0, Qt::SizeAllCursor},   {crRotate, 0, Qt::SizeFDiagCursor},
      {crSpray, 0, Qt::CrossCursor},        {crAirbrush, 0, Qt::CrossCursor},
      {crWand, 0, Qt::CrossCursor},         {crWandPlus, '+', Qt::CrossCursor},
      {crWandMinus, '-', Qt::CrossCursor},  {crPipette, 0, Qt::CrossCursor},
      {crOpenHand, 0, Qt::OpenHandCursor},  {crClosedHand, 0, Qt::ClosedHandCursor},
  };
  for (const auto& cursor : kCursors)
    Table()[cursor.index - kFirstIndex] =
        cursor.crossMark ? CrossHair(cursor.crossMark) : QCursor(cursor.shape);
}

QCursor ProgramCursor(int index) {
  if (index < kFirstIndex || index >= kFirstIndex + kCount) return QCursor(Qt::ArrowCursor);
  return Table()[index - kFirstIndex];
}
