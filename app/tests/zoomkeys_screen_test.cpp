// On a virtual X display with a window manager: right after the start the keypad's zoom
// keys reach the image window (nothing else holds the keyboard), so the picture on screen
// shrinks and grows by a step, and keypad minus is never typed into the zoom control.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>

#include "support/qt_app.h"
#include "support/x_display.h"

namespace {

constexpr int kWidth = 60, kHeight = 40;
constexpr QRgb kMarker = 0xFFC83CB4;  // the picture: one colour no palette cell has

// Width and height of the bounding box of the marker colour on the screen.
QSize MarkerSize(const QImage& screen) {
  int left = screen.width(), right = -1, top = screen.height(), bottom = -1;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      if (row[x] != kMarker) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QSize() : QSize(right - left + 1, bottom - top + 1);
}

class ZoomKeysScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("openbox") || !Have("xdotool") || !Have("import") ||
        !Have("convert"))
      GTEST_SKIP() << "needs Xvfb, openbox, xdotool and ImageMagick";
    ASSERT_TRUE(dir_.isValid());
    // A stored level and placement: no first-run question; pictures open at 3:1.
    env_ = DisplayEnvironment(dir_.path(),
                              "[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\n"
                              "FixZoom=1\nFixZoomVal=3\n");
    ASSERT_TRUE(StartXvfb(xvfb_, env_, "1024x768x24"));
    wm_.setProcessEnvironment(env_);
    wm_.start("openbox", {});
    ASSERT_TRUE(wm_.waitForStarted());
  }
  void TearDown() override { StopProcesses({&qob_, &wm_, &xvfb_}); }
  // The marker's size once the screen has stopped changing.
  QSize SettledMarker(const QString& name) {
    return MarkerSize(SettledScreenshot(env_, dir_.path() + "/" + name + ".png"));
  }
  void Key(const QString& key) { RunTool("xdotool", {"key", "--delay", "80", key}, env_); }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  QProcess xvfb_, wm_, qob_;
};

TEST_F(ZoomKeysScreenTest, KeypadZoomKeysReachTheImageWindowRightAfterTheStart) {
  const QString picture = dir_.path() + "/magenta.png";
  RunTool("convert", {"-size", QString("%1x%2").arg(kWidth).arg(kHeight), "xc:#c83cb4", picture},
          env_);
  ASSERT_TRUE(QFile::exists(picture));
  qob_.setProcessEnvironment(env_);
  qob_.start(QString::fromStdString(BinDir()) + "/qob", {picture});
  ASSERT_TRUE(qob_.waitForStarted());
  QString window;
  ASSERT_TRUE(WaitFor([&] {
    window = RunTool("xdotool", {"search", "--onlyvisible", "--classname", "qob"}, env_)
                 .split('\n')
                 .value(0);
    return !window.isEmpty();
  })) << qob_.readAllStandardError().toStdString();
  RunTool("xdotool", {"windowactivate", "--sync", window}, env_);
  // The window can be mapped before the picture is drawn into it: a still screen without
  // the picture is not yet the start.
  ASSERT_TRUE(WaitFor([&] { return SettledMarker("start").isValid(); }));
  ASSERT_EQ(SettledMarker("start"), QSize(3 * kWidth, 3 * kHeight));

  Key("KP_Subtract");
  EXPECT_EQ(SettledMarker("smaller"), QSize(2 * kWidth, 2 * kHeight));
  Key("KP_Subtract");
  EXPECT_EQ(SettledMarker("smallest"), QSize(kWidth, kHeight));
  Key("KP_Add");
  EXPECT_EQ(SettledMarker("again"), QSize(2 * kWidth, 2 * kHeight));
}

}  // namespace
