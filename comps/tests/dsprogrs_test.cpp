// TDSProgress: bar length and percentage with ties to even, value limits, repaint only
// on a visible change, and the painted bar length.
#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>

#include "comps/dsprogrs.h"
#include "support/widget_app.h"

namespace {

// The tie cases go both ways: rounding halves up would break 126.5 and 12.5, cutting them off
// would break 127.5 and 37.5. The bar is measured against width - 1, so a full bar at width 150 is
// 149.
TEST(TDSProgress, RoundsTiesToEven) {
  WidgetApp();
  struct Case {
    int width, max, position, bar, percent;
  };
  for (Case c : {Case{256, 100, 50, 128, 50},  // 127.5 -> 128
                 Case{254, 100, 50, 126, 50},  // 126.5 -> 126
                 Case{256, 8, 1, 32, 12},      // 31.875 -> 32, 12.5 -> 12
                 Case{256, 8, 3, 96, 38},      // 95.625 -> 96, 37.5 -> 38
                 Case{150, 100, 100, 149, 100}, Case{150, 100, 0, 0, 0}}) {
    TDSProgress bar;
    bar.resize(c.width, 17);
    // The maximum goes first because a position is limited to the maximum in force when it is set.
    bar.SetMax(c.max);
    bar.SetPosition(c.position);
    EXPECT_EQ(bar.BarWidth(), c.bar) << c.width << " " << c.position << "/" << c.max;
    EXPECT_EQ(bar.Percent(), c.percent) << c.width << " " << c.position << "/" << c.max;
  }
}

TEST(TDSProgress, MaxAtLeastOneAndPositionWithinIt) {
  WidgetApp();
  TDSProgress bar;
  EXPECT_EQ(bar.width(), 150);
  EXPECT_EQ(bar.height(), 17);
  bar.SetPosition(80);
  // A maximum of 0 is raised to 1, and the position of 80 is pulled down with it, hence 100
  // percent.
  bar.SetMax(0);
  EXPECT_EQ(bar.Max(), 1);
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_EQ(bar.Percent(), 100);
  bar.SetMax(10);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(11);
  EXPECT_EQ(bar.Position(), 10);
}

// Returning false lets the paint event go on to the bar, so counting does not stop the painting.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(TDSProgress, PositionRepaintsAtOnceOnlyWhenTheBarChanges) {
  WidgetApp();
  TDSProgress bar;
  bar.resize(101, 17);
  bar.SetMax(1000);
  bar.show();
  // Lets the paints caused by show() happen before the counter is installed, so that it starts
  // from zero.
  QApplication::processEvents();
  PaintCounter counter;
  bar.installEventFilter(&counter);
  bar.SetPosition(500);  // bar 50, 50 %: painted before SetPosition returns
  EXPECT_EQ(counter.paints, 1);
  bar.SetPosition(501);  // still 50 pixels and 50 %
  EXPECT_EQ(counter.paints, 1);
  // The caption repaints at once too, though bar and percentage stay the same; no events are
  // processed between the call and the check.
  bar.SetCaption("Processing...");
  EXPECT_EQ(counter.paints, 2);
}

TEST(TDSProgress, PaintsTheFilledPart) {
  WidgetApp();
  TDSProgress bar;
  bar.resize(256, 17);
  bar.SetPColor(QColor(0x00FF00));
  bar.SetPosition(50);
  // RGB32 gives every pixel an alpha of 0xFF, which the comparisons below include.
  const QImage grab = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
  // Row 14 lies below the text and above the frame.
  EXPECT_EQ(grab.pixel(127, 14), 0xFF00FF00u);
  // Half of 255 is 127.5, rounded to 128 filled columns, 0 to 127, so column 128 is the first one
  // left in the window colour.
  EXPECT_NE(grab.pixel(128, 14), 0xFF00FF00u);
  EXPECT_EQ(grab.pixel(128, 14), bar.palette().color(QPalette::Window).rgb());
}

}  // namespace
