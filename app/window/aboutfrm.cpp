/*
 * Draws the program's picture in memory on a helper thread and shows it in a borderless window
 * that stays on top. The constructor starts the drawing, and the first paint of the label collects
 * the result, waiting if it is not ready. The label's mouse and paint events come through the
 * event filter, which handles the link and closes the window on a left click. Keys close it too,
 * and so does losing the focus unless it is the splash.
 */
#include "window/aboutfrm.h"

#include <QKeyEvent>
#include <algorithm>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "shell/cursors.h"
#include "shell/programtitle.h"
#include "window/mainfrm.h"
#include "window/screencenter.h"

namespace {

constexpr int kPictureWidth = 436, kPictureHeight = 337;
const QColor kBackground(0x1C, 0x28, 0x38);
// Where the link is drawn: the rectangle the splash paints over (left 314, top 4, right
// 437 and bottom 17 exclusive), inside the link area that takes the clicks.
const QRect kLinkDrawing(QPoint(314, 4), QPoint(436, 16));

// A band of triangles whose colours run across the picture: the program's emblem.
void DrawTiles(QPainter& painter, int top) {
  constexpr int kSide = 40, kRow = 34;
  painter.setPen(QPen(kBackground, 2));
  // With top 200 the rows start at 200, 234, 268, 302 and 336, and the last is cut off by the
  // picture's lower edge. The brightness 110 + row * 28 thus ends at 222, inside the range of 255
  // that fromHsv accepts.
  for (int row = 0; top + row * kRow < kPictureHeight; ++row) {
    const int y0 = top + row * kRow, y1 = y0 + kRow;
    // Odd rows start half a side further right, so that the tips of one row meet the middles of
    // the bases in the next.
    const int shift = (row % 2) * kSide / 2;
    for (int x = -kSide + shift; x < kPictureWidth + kSide; x += kSide) {
      for (int half = 0; half < 2; ++half) {
        QPainterPath triangle;
        if (half == 0) {
          triangle.moveTo(x, y1);
          triangle.lineTo(x + kSide / 2, y0);
          triangle.lineTo(x + kSide, y1);
        } else {
          // The second half hangs point down and shares its left edge with the upright triangle,
          // so the two together leave no gap in the row.
          triangle.moveTo(x + kSide / 2, y0);
          triangle.lineTo(x + kSide * 3 / 2, y0);
          triangle.lineTo(x + kSide, y1);
        }
        triangle.closeSubpath();
        // The hue runs from 170 at the left edge to 280 at the right. The clamp keeps triangles
        // that begin outside the picture within that range.
        const int hue =
            170 + std::clamp(x + half * kSide / 2, 0, kPictureWidth) * 110 / kPictureWidth;
        painter.setBrush(QColor::fromHsv(hue, 150 + half * 40, 110 + row * 28));
        painter.drawPath(triangle);
      }
    }
  }
}

// The splash has the link painted over with the colour of the top-left pixel.
QImage DrawAboutPicture(bool splash) {
  // This runs outside the GUI thread, so it paints on a QImage; a QPixmap belongs to the GUI
  // thread.
  QImage picture(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
  picture.fill(kBackground);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawTiles(painter, 200);

  QFont title;
  title.setPixelSize(44);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(Qt::white);
  painter.drawText(QRect(0, 60, kPictureWidth, 60), Qt::AlignCenter,
                   QString::fromLatin1(kProgramTitle));
  QFont subtitle;
  subtitle.setPixelSize(15);
  painter.setFont(subtitle);
  painter.setPen(QColor(0xB8, 0xC4, 0xD0));
  painter.drawText(QRect(0, 122, kPictureWidth, 24), Qt::AlignCenter,
                   QStringLiteral("Image editor"));

  QFont link;
  link.setPixelSize(11);
  link.setUnderline(true);
  painter.setFont(link);
  painter.setPen(QColor(0x8C, 0xC8, 0xFF));
  painter.drawText(kLinkDrawing.intersected(picture.rect()).adjusted(0, 0, -4, 0),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Home page"));
  // The tiles start at y 200 and the texts lie away from the corner, so pixel (0, 0) still has the
  // plain background colour.
  if (splash) painter.fillRect(kLinkDrawing, QColor::fromRgb(picture.pixel(0, 0)));
  return picture;
}

}  // namespace

// The thread gets the parameter splash and not the member: drawing_ is declared before splash_ and
// so is initialised while splash_ has no value yet.
TAboutPanel::TAboutPanel(TMainForm* owner, bool splash)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      owner_(owner),
      drawing_(std::async(std::launch::async, DrawAboutPicture, splash)),
      splash_(splash) {
  setObjectName(QStringLiteral("AboutPanel"));
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setMouseTracking(true);
  Image1->installEventFilter(this);
  Image1->setGeometry(0, 0, kPictureWidth, kPictureHeight);
  setFixedSize(kPictureWidth, kPictureHeight);
  CenterOnScreen(*this);
}

const QImage& TAboutPanel::Picture() const {
  // get() waits for the thread and leaves the future invalid, so the picture is taken over once
  // and later calls return the stored copy.
  if (drawing_.valid()) picture_ = drawing_.get();
  return picture_;
}

void TAboutPanel::Image1MouseMove(QPoint at) {
  if (LinkOffered(at))
    Image1->setCursor(ProgramCursor(crHand));
  else
    Image1->unsetCursor();
}

void TAboutPanel::Image1MouseDown(QPoint at) {
  // The press opens the home page, and releasing the left button over the picture then closes the
  // panel as for any other click.
  if (LinkOffered(at) && owner_) owner_->HomepageClick();
}

void TAboutPanel::FormDeactivate() { close(); }

void TAboutPanel::FormKeyPress() { close(); }

bool TAboutPanel::event(QEvent* event) {
  // The splash shares the screen with the starting main window and must outlive that.
  if (event->type() == QEvent::WindowDeactivate && !splash_) FormDeactivate();
  return QWidget::event(event);
}

bool TAboutPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Image1) return false;
  switch (event->type()) {
    case QEvent::Paint:
      // Returning true keeps the label from painting itself over the picture.
      QPainter(Image1).drawImage(0, 0, Picture());
      return true;
    case QEvent::MouseMove:
      Image1MouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
      return false;
    case QEvent::MouseButtonPress:
      Image1MouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // A press dragged off the picture before the release does not close the panel.
      if (mouse->button() == Qt::LeftButton && Image1->rect().contains(mouse->position().toPoint()))
        FormDeactivate();
      return true;
    }
    default:
      return false;
  }
}

void TAboutPanel::keyPressEvent(QKeyEvent*) { FormKeyPress(); }
