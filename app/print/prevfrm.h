// TPreviewForm: the current image alone on a black screen, never enlarged, until a key or
// a click.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>

class TBuffer;
class UDBuffer;

struct PreviewPlacement {
  int zoom = 10000;  // in 1/10000: 10000 is 100 %
  QRect shown;       // in the screen's coordinates
};

// The zoom that fits image into screen without enlarging, and the centred place.
PreviewPlacement ComputePreviewPlacement(QSize screen, QSize image);

class TPreviewForm : public QDialog {
  Q_OBJECT

 public:
  // Covers screenArea (screen coordinates) with document.
  TPreviewForm(UDBuffer& document, const QRect& screenArea, QWidget* owner = nullptr);

  TBuffer* Buffer1 = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
