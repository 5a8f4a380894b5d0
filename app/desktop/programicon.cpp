#include "desktop/programicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>
#include <memory>

namespace {

// The built-in pictures, smallest first; the first five are the window sizes.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr size_t kWindowSizes = 5;
constexpr int kLargestWindowSize = kSizes[kWindowSizes - 1];

QIcon Pictures(size_t count) {
  QIcon icon;
  for (size_t i = 0; i < count; ++i)
    icon.addFile(QStringLiteral(":/icons/tessaline-%1.png").arg(kSizes[i]),
                 QSize(kSizes[i], kSizes[i]));
  return icon;
}

// Two sets of pictures behind one icon: the window sizes and all of them. A request up to
// the largest window size is answered from the window sizes alone, which picks the same
// picture the full set would; the full set is read only for a larger one.
class ProgramIconEngine : public QIconEngine {
 public:
  QIconEngine* clone() const override { return new ProgramIconEngine; }
  QString key() const override { return QStringLiteral("ProgramIconEngine"); }
  bool isNull() override { return false; }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    QList<QSize> sizes;
    for (size_t i = 0; i < kWindowSizes; ++i) sizes.append(QSize(kSizes[i], kSizes[i]));
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // What the pixmap has: the icon's own answer would scale again by the screen's ratio.
    return pixmap(size, mode, state).size();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return For(size).pixmap(size, 1.0, mode, state);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal) override {
    return pixmap(size, mode, state);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    For((QSizeF(rect.size()) * ratio).toSize()).paint(painter, rect, Qt::AlignCenter, mode, state);
  }

 private:
  const QIcon& For(const QSize& size) {
    if (size.width() <= kLargestWindowSize && size.height() <= kLargestWindowSize) {
      if (!window_) window_ = std::make_unique<QIcon>(Pictures(kWindowSizes));
      return *window_;
    }
    if (!all_) all_ = std::make_unique<QIcon>(Pictures(std::size(kSizes)));
    return *all_;
  }

  std::unique_ptr<QIcon> window_, all_;
};

}  // namespace

QIcon ProgramIcon() { return QIcon(new ProgramIconEngine); }
