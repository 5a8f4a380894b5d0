// TDSProgress: bar geometry with ties-to-even rounding, and its flat painting.
#include "comps/dsprogrs.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

TDSProgress::TDSProgress(QWidget* parent) : QWidget(parent) { resize(150, 17); }

// Compares whole pixels and whole percents, so a step too small to see costs no painting. At width
// 150 and Max 1000, position 501 gives 74.65, hence bar 75 and 50%; position 502 gives 74.80,
// again 75 and 50%, and the result is false.
bool TDSProgress::RecalcPercentage() {
  const double x = static_cast<double>(position_) / max_;
  // nearbyint rounds to nearest with ties to even (the default rounding mode).
  const int bar = static_cast<int>(std::nearbyint(x * (width() - 1)));
  const int percent = static_cast<int>(std::nearbyint(x * 100));
  if (bar == bar_ && percent == percent_) return false;
  bar_ = bar;
  percent_ = percent;
  return true;
}

void TDSProgress::SetMax(int max) {
  // A maximum of 1 or more keeps RecalcPercentage from dividing by zero.
  max = std::max(max, 1);
  if (max == max_) return;
  max_ = max;
  position_ = std::min(position_, max_);
  // update() waits for the event loop, unlike the immediate repaint() in SetPosition.
  if (RecalcPercentage()) update();
}

void TDSProgress::SetPosition(int position) {
  position = std::clamp(position, 0, max_);
  if (position == position_) return;
  position_ = position;
  if (RecalcPercentage()) repaint();
}

void TDSProgress::SetPColor(const QColor& color) {
  if (color == progressColor_) return;
  progressColor_ = color;
  repaint();
}

void TDSProgress::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  repaint();
}

void TDSProgress::resizeEvent(QResizeEvent* event) {
  // The bar length depends on the width.
  RecalcPercentage();
  QWidget::resizeEvent(event);
}

void TDSProgress::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  QPainter canvas(this);
  canvas.fillRect(0, 0, w - 1, h - 1, palette().color(QPalette::Window));
  // The frame is drawn after this fill and covers its first row and column.
  canvas.fillRect(0, 0, bar_, h - 2, progressColor_);

  // A polyline whose segments leave out their end points, so each corner is drawn once.
  QPoint at;
  auto moveTo = [&](int x, int y) { at = QPoint(x, y); };
  auto lineTo = [&](const QColor& color, int x, int y) {
    // step is the sign of the move on each axis. From (0, 16) to (0, 0) it is (0, -1), so the line
    // stops at (0, 1) and the next segment draws the corner.
    const QPoint to(x, y),
        step((to.x() > at.x()) - (to.x() < at.x()), (to.y() > at.y()) - (to.y() < at.y()));
    if (to != at) {
      canvas.setPen(QPen(color, 0));
      canvas.drawLine(at, to - step);
    }
    at = to;
  };
  const QColor shadow = palette().color(QPalette::Dark),
               highlight = palette().color(QPalette::Light),
               face = palette().color(QPalette::Button);
  moveTo(0, h - 1);
  lineTo(shadow, 0, 0);
  lineTo(shadow, w - 1, 0);
  lineTo(highlight, w - 1, h - 1);
  lineTo(highlight, 0, h - 1);
  // The inner line in the face colour runs only along the bottom and right, one pixel inside the
  // highlight.
  moveTo(1, h - 2);
  lineTo(face, w - 2, h - 2);
  lineTo(face, w - 2, 1);

  const QString percent = QString::number(percent_) + QStringLiteral("%");
  canvas.setPen(palette().color(QPalette::WindowText));
  canvas.setFont(font());
  // drawText takes the baseline, so adding the ascent puts the top of the text near y = 1.
  canvas.drawText(QPoint(3, 1 + canvas.fontMetrics().ascent()),
                  caption_.isEmpty() ? percent : caption_ + QStringLiteral("   ") + percent);
}
