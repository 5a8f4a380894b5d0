/*
 * Answers icon requests through an engine that holds two lazily made icons. Each pixmap or paint
 * request goes through For, which chooses an icon by size in device pixels and makes it if needed.
 * The list of sizes is given up front, so asking for it makes neither icon.
 */
#include "shell/spliticon.h"

#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>

namespace {

class SplitIconEngine : public QIconEngine {
 public:
  SplitIconEngine(std::function<QIcon()> smallSet, int small, QList<QSize> sizes,
                  std::function<QIcon()> whole)
      : makeSmall_(std::move(smallSet)),
        small_(small),
        sizes_(std::move(sizes)),
        makeWhole_(std::move(whole)) {}

  // A clone copies the makers and shares the pictures already made.
  QIconEngine* clone() const override { return new SplitIconEngine(*this); }
  QString key() const override { return QStringLiteral("SplitIconEngine"); }
  bool isNull() override { return sizes_.isEmpty(); }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    const bool held = (mode == QIcon::Normal || mode == QIcon::Disabled) && state == QIcon::Off;
    return held ? sizes_ : QList<QSize>();
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // What the pixmap has: the icon's own answer would scale again by the screen's ratio.
    return pixmap(size, mode, state).size();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // The ratio is fixed at 1.0 because size already counts the pixels wanted.
    return For(size).pixmap(size, 1.0, mode, state);
  }

  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
    return pixmap(size, mode, state);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // A 16 x 16 rect at ratio 2 needs 32 x 32 pixels, and that size picks the set.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    For((QSizeF(rect.size()) * ratio).toSize()).paint(painter, rect, Qt::AlignCenter, mode, state);
  }

 private:
  const QIcon& For(const QSize& size) {
    // Both sides must fit: with small_ 32, 32 x 32 uses the small set and 33 x 16 the whole one.
    // The reference lets the assignment below fill the member itself.
    QIcon& set = size.width() <= small_ && size.height() <= small_ ? smallIcon_ : wholeIcon_;
    if (set.isNull()) set = (&set == &smallIcon_ ? makeSmall_ : makeWhole_)();
    return set;
  }

  std::function<QIcon()> makeSmall_;
  int small_;
  QList<QSize> sizes_;
  std::function<QIcon()> makeWhole_;
  QIcon smallIcon_, wholeIcon_;
};

}  // namespace

QIcon SplitIcon(std::function<QIcon()> smallSet, int small, QList<QSize> sizes,
                std::function<QIcon()> whole) {
  return QIcon(new SplitIconEngine(std::move(smallSet), small, std::move(sizes), std::move(whole)));
}
