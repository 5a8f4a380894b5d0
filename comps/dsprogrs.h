// TDSProgress: a flat progress bar that prints its caption and the percentage inside
// the bar; it repaints at once when its position changes, so busy loops can drive it.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TDSProgress : public QWidget {
  Q_OBJECT

 public:
  explicit TDSProgress(QWidget* parent = nullptr);

  int Max() const { return max_; }
  void SetMax(int max);  // at least 1; Position is kept within 0..Max
  int Position() const { return position_; }
  void SetPosition(int position);  // clamped to 0..Max
  QColor ProgressColor() const { return progressColor_; }
  void SetPColor(const QColor& color);
  QString Caption() const { return caption_; }
  void SetCaption(const QString& caption);

  int Percent() const { return percent_; }
  int BarWidth() const { return bar_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Recomputes the bar length and the percentage; false when neither changed.
  bool RecalcPercentage();

  int percent_ = 0;
  int max_ = 100;
  int bar_ = 0;
  int position_ = 0;
  QColor progressColor_ = Qt::white;
  QString caption_;
};
