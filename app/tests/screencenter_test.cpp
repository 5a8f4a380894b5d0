// Windows on the screens: a restored position keeps the caption within reach on one
// screen or several, whatever was stored.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "shell/workspace.h"
#include "support/qt_app.h"
#include "window/screencenter.h"

namespace {

const QRect kLeft(0, 0, 1920, 1080);
const QRect kRight(1920, 0, 1280, 1024);  // a smaller second screen beside the first

TEST(CaptionOnScreen, StoredPositionsComeBackWithinReach) {
  struct Case {
    const char* what;
    QList<QRect> screens;
    QPoint stored;
    int width;
    QPoint expected;
  };
  const Case cases[] = {
      {"inside stays", {kLeft}, {100, 50}, 800, {100, 50}},
      {"caption above the top", {kLeft}, {0, -20}, 800, {0, 0}},
      {"far above and left", {kLeft}, {-5000, -5000}, 800, {-700, 0}},
      {"partly off the left keeps its place", {kLeft}, {-300, 40}, 800, {-300, 40}},
      {"below and right of everything", {kLeft}, {5000, 5000}, 800, {1820, 980}},
      {"on the second screen stays", {kLeft, kRight}, {2000, 900}, 600, {2000, 900}},
      {"below the smaller screen", {kLeft, kRight}, {2000, 1050}, 600, {2000, 924}},
      {"work area below a panel", {QRect(0, 32, 1920, 1048)}, {10, 0}, 800, {10, 32}},
      {"narrow window", {kLeft}, {-500, 10}, 40, {0, 10}},
      {"no screens: unchanged", {}, {-20, -20}, 800, {-20, -20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint p = CaptionOnScreen(c.stored, c.width, c.screens);
    EXPECT_EQ(p, c.expected);
    // The property behind the values: a placed caption's top edge lies on a screen.
    if (!c.screens.isEmpty()) {
      bool grabbable = false;
      for (const QRect& area : c.screens) {
        const int across =
            std::min(p.x() + c.width, area.right() + 1) - std::max(p.x(), area.left());
        grabbable = grabbable || (p.y() >= area.top() && p.y() <= area.bottom() &&
                                  across >= std::min(kCaptionGrip, c.width));
      }
      EXPECT_TRUE(grabbable);
    }
  }
}

TEST(CaptionOnScreen, AWidgetRestoredOffTheScreenComesBack) {
  TestApp();
  QWidget window;
  window.resize(400, 300);
  RestorePosition(window, {-20, -20});
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(window.y(), area.top());
  EXPECT_GE(window.x() + window.frameGeometry().width(), area.left() + kCaptionGrip);
  RestorePosition(window, {area.left() + 10, area.top() + 20});
  EXPECT_EQ(window.pos(), QPoint(area.left() + 10, area.top() + 20));
}

TEST(RememberedOrCentred, CentredInTheWorkAreaUntilADialogHasBeenClosed) {
  TestApp();  // no main window: the work area is the primary screen's free area
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize dialog(200, 100);
  const ImageWorkspace workspace;
  EXPECT_EQ(RememberedOrCentred(workspace, -1, 55, dialog),
            QPoint(area.left() + (area.width() - 200) / 2, area.top() + (area.height() - 100) / 2));
  EXPECT_EQ(RememberedOrCentred(workspace, 7, 9, dialog), QPoint(7, 9));
}

TEST(BesideArea, TakesTheFirstSideWithRoomInsideTheWorkArea) {
  const QRect work(0, 0, 1000, 800);
  const QSize window(300, 200);
  const struct {
    QRect avoid;
    QPoint place;
  } cases[] = {
      {QRect(100, 100, 200, 100), QPoint(308, 100)},  // right of it, level with it
      {QRect(650, 100, 300, 100), QPoint(342, 100)},  // no room on the right: left
      {QRect(0, 0, 1000, 300), QPoint(0, 308)},       // a band across the top: below
      {QRect(0, 500, 1000, 300), QPoint(0, 292)},     // across the bottom: above
      {QRect(100, 700, 100, 50), QPoint(208, 600)},   // level as far as the work area allows
      {QRect(0, 0, 1000, 800), QPoint(700, 0)},       // no room anywhere: inside, right side
  };
  for (const auto& c : cases) {
    const QPoint place = BesideArea(c.avoid, window, work);
    EXPECT_EQ(place, c.place) << c.avoid.x() << "," << c.avoid.y();
    EXPECT_TRUE(work.contains(QRect(place, window)));
  }
}

}  // namespace
