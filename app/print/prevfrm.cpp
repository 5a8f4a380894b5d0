/*
 * Shows the document centred in a frameless black dialog, shrunk when it does not fit the screen.
 * The constructor works out the placement once from the two sizes and gives it to a child widget
 * that covers just the picture. A key or a click, on the picture or beside it, ends the dialog
 * with accept().
 */
#include "print/prevfrm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"

PreviewPlacement ComputePreviewPlacement(QSize screen, QSize image) {
  PreviewPlacement placement;
  if (image.isEmpty()) return placement;
  const double factor = std::min({static_cast<double>(screen.height()) / image.height(),
                                  static_cast<double>(screen.width()) / image.width(), 1.0});
  // Truncated, so the picture never outgrows the screen: 2700 x 1620 on 1920 x 1080 gives 6666,
  // then 1799 x 1079 at (60, 0). The lower bounds of 1 keep very long, thin images visible.
  placement.zoom = std::max(1, static_cast<int>(std::trunc(factor * 10000)));
  const int width =
      std::max<int>(1, static_cast<int>(int64_t{image.width()} * placement.zoom / 10000));
  const int height =
      std::max<int>(1, static_cast<int>(int64_t{image.height()} * placement.zoom / 10000));
  placement.shown =
      QRect((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
  return placement;
}

TPreviewForm::TPreviewForm(UDBuffer& document, const QRect& screenArea, QWidget* owner)
    : QDialog(owner) {
  setObjectName(QStringLiteral("PreviewForm"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setGeometry(screenArea);

  const PreviewPlacement placement =
      ComputePreviewPlacement(screenArea.size(), {document.Width(), document.Height()});
  Buffer1 = new TBuffer(this);
  Buffer1->setObjectName(QStringLiteral("Buffer1"));
  Buffer1->SetBuffer(&document);
  // The zoom sits in the low 16 bits, where its maximum of 10000 fits, and 10000 in the high ones.
  Buffer1->SetZoom(placement.zoom | (10000 << 16));
  Buffer1->setGeometry(placement.shown);
  // A click on the picture goes to the child widget first, so mousePressEvent alone would not be
  // enough.
  Buffer1->installEventFilter(this);
}

void TPreviewForm::keyPressEvent(QKeyEvent*) { accept(); }

void TPreviewForm::mousePressEvent(QMouseEvent*) { accept(); }

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Buffer1 && event->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}
