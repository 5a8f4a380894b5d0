// Image-window arithmetic without a display: placement and cascade with its wrap, the
// fit (integer zoom for small images, the least window, clipping to the work area), the
// visible image rectangle, captions and the window that becomes current after a close.
#include <gtest/gtest.h>

#include "document/zoom.h"
#include "window/windowgeometry.h"

using rasterkit::Rect;

namespace {

const QRect kWork(0, 0, 800, 600);
constexpr int kStep = 24;
const QSize kFrame(30, 50);

TEST(WindowPlacement, FirstWindowAtTheCornerThenCascadeAndWrap) {
  EXPECT_EQ(NewWindowPosition(kWork, std::nullopt, kStep), QPoint(0, 0));
  EXPECT_EQ(NewWindowPosition(QRect(5, 7, 800, 600), std::nullopt, kStep), QPoint(5, 7));
  EXPECT_EQ(NewWindowPosition(kWork, QPoint(0, 0), kStep), QPoint(24, 24));
  EXPECT_EQ(NewWindowPosition(kWork, QPoint(48, 48), kStep), QPoint(72, 72));
  // One more step would leave the work area: back to the corner.
  EXPECT_EQ(NewWindowPosition(kWork, QPoint(576, 576), kStep), QPoint(0, 0));
  EXPECT_EQ(NewWindowPosition(QRect(0, 0, 200, 2000), QPoint(96, 96), kStep), QPoint(0, 0));
}

TEST(WindowPlacement, LongCascadesStayInsideWithUsableWindows) {
  std::optional<QPoint> at;
  for (int i = 0; i < 100; ++i) {
    const QPoint p = NewWindowPosition(kWork, at, kStep);
    ASSERT_TRUE(kWork.contains(p)) << i;
    const QSize available = FitAvailableSize(QSize(3000, 3000), 1, kFrame, p, kWork);
    EXPECT_GE(available.width(), 1);
    EXPECT_GE(available.height(), 1);
    EXPECT_GT(ZoomFactorAt(ZoomPositionFor(FitZoom(QSize(3000, 3000), available))), 0);
    at = p;
  }
}

TEST(WindowFit, AvailableSizeKeepsTheLeastWindowAndTheWorkArea) {
  const struct {
    QSize image;
    double zoom;
    QPoint at;
    QSize available;
  } cases[] = {
      {{10, 10}, 1, {0, 0}, {192 - 30, 96 - 50}},  // the least window
      {{1, 1}, 4, {0, 0}, {192 - 30, 96 - 50}},
      {{300, 200}, 1, {0, 0}, {300, 200}},  // + 0.5 rounds, frame comes off again
      {{300, 200}, 1.0 / 3, {0, 0}, {162, 67}},
      {{2000, 1500}, 1, {700, 500}, {99 - 30, 99 - 50}},  // clipped before the far edges
      {{2000, 1500}, 1, {0, 0}, {799 - 30, 599 - 50}},
      {{2000, 1500}, 1, {790, 595}, {1, 1}},  // never below 1 x 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.image.width() << "x" << c.image.height() << " at " << c.zoom);
    EXPECT_EQ(FitAvailableSize(c.image, c.zoom, kFrame, c.at, kWork), c.available);
  }
}

TEST(WindowFit, SmallImagesGetAnIntegerZoomThatFills) {
  const QSize image(10, 10);
  const QSize available = FitAvailableSize(image, 1, kFrame, QPoint(0, 0), kWork);
  const double requested = FitZoom(image, available);
  EXPECT_DOUBLE_EQ(requested, std::min(162 / 10.0, 46 / 10.0));
  const double zoom = ZoomFactorAt(ZoomPositionFor(requested));
  EXPECT_EQ(zoom, 4);
  EXPECT_EQ(FitWindowSize(image, zoom, available, kFrame, 0), QSize(40 + 30, 40 + 50));
  EXPECT_EQ(FitWindowSize(image, zoom, available, kFrame, 120), QSize(40 + 30 + 120, 40 + 50));
  // Zoomed larger than the room: the view takes the room.
  EXPECT_EQ(FitWindowSize(QSize(1000, 10), 1, QSize(500, 300), kFrame, 0),
            QSize(500 + 30, 10 + 50));
  // The tighter side decides; equal sides use the horizontal value; empty images count as 1.
  EXPECT_DOUBLE_EQ(FitZoom(QSize(400, 100), QSize(200, 200)), 0.5);
  EXPECT_DOUBLE_EQ(FitZoom(QSize(0, 0), QSize(20, 30)), 20);
}

TEST(WindowView, VisibleRectangleFollowsScrollClientAndZoom) {
  EXPECT_EQ(VisibleImageRect(0, 0, 100, 50, 1), Rect(0, 0, 99, 49));
  EXPECT_EQ(VisibleImageRect(10, 20, 100, 50, 2), Rect(5, 10, 54, 34));
  EXPECT_EQ(VisibleImageRect(30, 60, 100, 50, 1.0 / 3), Rect(90, 180, 387, 327));
  EXPECT_EQ(VisibleImageRect(0, 0, 7, 7, 0.75), Rect(0, 0, 8, 8));
}

TEST(WindowCaption, ModesAndZoomInPercent) {
  const struct {
    int mode;
    bool iconic;
    const char *title, *file;
    double zoom;
    const char* caption;
  } cases[] = {
      {2, false, "/pics/a b.png", "/pics/a b.png", 1.0 / 3, "/pics/a b.png [33%]"},
      {0, false, "Untitled 1", "", 2.0 / 3, "Untitled 1 [66%]"},
      {0, false, "Untitled 1", "", 32, "Untitled 1 [3200%]"},
      {0, false, "/x/y.gif", "/x/y.gif", 0.1, "/x/y.gif [10%]"},
      {0, true, "/pics/a b.png", "/pics/a b.png", 1, "a b.png"},
      {1, false, "/pics/a b.png", "/pics/a b.png", 1, "a b.png"},
      {1, false, "Untitled 7", "", 1, "Untitled 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ImageCaption(c.mode, c.iconic, QString::fromUtf8(c.title), QString::fromUtf8(c.file),
                           c.zoom),
              QString::fromUtf8(c.caption));
}

TEST(WindowList, NextCurrentWindowAfterAClose) {
  const struct {
    int closed, remaining, next;
  } cases[] = {{1, 2, 1}, {2, 2, 1}, {0, 2, 0}, {0, 1, 0}, {0, 0, -1}, {31, 31, 30}};
  for (const auto& c : cases) EXPECT_EQ(NextCurrentWindow(c.closed, c.remaining), c.next);
}

}  // namespace
