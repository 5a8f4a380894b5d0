// On a virtual X display: the program opens a photo, Emboss Inbo is chosen in its category
// of the Image menu with the keyboard and accepted in its box, and the screen then shows the
// picture changed: a block of the photo's size whose rows have nearly every pixel changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include "comps/treescan.h"
#include "support/qt_app.h"
#include "support/x_display.h"

namespace {

constexpr int kPhotoWidth = 320, kPhotoHeight = 240;

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool") || !Have("import") || !Have("convert"))
      GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick";
    ASSERT_TRUE(dir_.isValid());
    // A stored level and placement: no first-run question; the photo shown at 1:1.
    env_ = DisplayEnvironment(dir_.path(),
                              "[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel="
                              "1\nUseZDL=1\nFixZoom=1\nFixZoomVal=1\n");
    ASSERT_TRUE(StartXvfb(xvfb_, env_, "1280x1024x24"));
  }
  void TearDown() override { StopProcesses({&qob_, &xvfb_}); }

  // A screenshot taken once the screen has stopped changing.
  QImage SettledScreenshot(const QString& name) {
    return ::SettledScreenshot(env_, dir_.path() + "/" + name + ".png");
  }
  void Keys(const QStringList& keys) {
    for (const QString& key : keys) RunTool("xdotool", {"key", "--delay", "60", key}, env_);
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  QProcess xvfb_, qob_;
};

// Pixels of the screen close to the photo's green bar (#20a040, 71 x 181 pixels).
constexpr int kGreenBarArea = 71 * 181;
int GreenBarPixels(const QImage& screen) {
  int count = 0;
  for (int y = 0; y < screen.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
    for (int x = 0; x < screen.width(); ++x) {
      count += std::abs(qRed(row[x]) - 0x20) < 24 && std::abs(qGreen(row[x]) - 0xa0) < 24 &&
               std::abs(qBlue(row[x]) - 0x40) < 24;
    }
  }
  return count;
}

// Position of an entry among a folder's files or subfolders, in the scan's order.
int ScanPosition(const QString& folder, const QString& name, QDir::Filters filters) {
  QStringList names = QDir(folder).entryList({"*"}, filters | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), ScanOrderLess);
  return static_cast<int>(names.indexOf(name));
}

TEST_F(ScreenTest, EmbossInboFromTheMenuChangesThePictureOnScreen) {
  const QString photo = dir_.path() + "/photo.jpg";
  RunTool("convert",
          {"-size", QString("%1x%2").arg(kPhotoWidth).arg(kPhotoHeight), "gradient:#3060a0-#f0d080",
           "-fill", "#c03020", "-draw", "circle 160,120 160,50", "-fill", "#20a040", "-draw",
           "rectangle 20,20 90,200", photo},
          env_);
  ASSERT_TRUE(QFile::exists(photo));
  const QString bin = QString::fromStdString(BinDir());
  // Its category is a submenu of the Image menu: Browse, a separator, then the effects.
  const int category = ScanPosition(bin + "/Comps", "Kernels", QDir::Dirs);
  const int position = ScanPosition(bin + "/Comps/Kernels", "effect-emboss-inbo.zdl", QDir::Files);
  ASSERT_GE(category, 0);
  ASSERT_GE(position, 0);

  qob_.setProcessEnvironment(env_);
  qob_.start(bin + "/qob", {photo});
  ASSERT_TRUE(qob_.waitForStarted());
  // The main window: the widest of the program's windows (the palette bar floats in one
  // of its own).
  QString window;
  const bool shown = WaitFor([&] {
    int widest = 0;
    for (const QString& id :
         RunTool("xdotool", {"search", "--onlyvisible", "--classname", "qob"}, env_).split('\n')) {
      const QString shell = RunTool("xdotool", {"getwindowgeometry", "--shell", id}, env_);
      const int width = shell.section("WIDTH=", 1).section('\n', 0, 0).toInt();
      if (!id.isEmpty() && width > widest) {
        widest = width;
        window = id;
      }
    }
    return !window.isEmpty();
  });
  ASSERT_TRUE(shown) << qob_.readAllStandardError().toStdString();
  // The window can be mapped before the photo is drawn into it: a still screen without the
  // photo is not yet the start.
  ASSERT_TRUE(
      WaitFor([&] { return GreenBarPixels(SettledScreenshot("start")) > kGreenBarArea / 2; }, 60));
  // Alt+I opens the Image menu on Info; the categories follow the separator in scan order.
  // Without a window manager a late start step can take the keys' focus with a window of
  // its own, so a walk that opened no box is typed again, from closed menus and with the
  // main window focused. The picture before is taken just before the walk that works,
  // when the captions show the program active as they will after it.
  QImage before;
  QString box;
  for (int attempt = 0; attempt < 3 && box.isEmpty(); ++attempt) {
    if (attempt > 0) Keys({"Escape", "Escape", "Escape"});
    RunTool("xdotool", {"windowfocus", "--sync", window}, env_);
    before = SettledScreenshot("before");
    Keys({"alt+i"});
    for (int i = 0; i <= category; ++i) Keys({"Down"});
    Keys({"Right"});
    for (int i = 0; i <= position; ++i) Keys({"Down"});
    Keys({"Return"});
    WaitFor(
        [&] {
          box = RunTool("xdotool", {"search", "--onlyvisible", "--name", "^Emboss Inbo$"}, env_);
          return !box.isEmpty();
        },
        100);
  }
  ASSERT_FALSE(box.isEmpty()) << "the Emboss Inbo box never opened";
  RunTool("xdotool", {"windowfocus", "--sync", box.split('\n').value(0)}, env_);
  Keys({"alt+o"});
  ASSERT_TRUE(WaitFor([&] {
    return RunTool("xdotool", {"search", "--onlyvisible", "--name", "^Emboss Inbo$"}, env_)
        .isEmpty();
  }));
  // Without a window manager nobody hands the focus back when the box closes.
  RunTool("xdotool", {"windowfocus", "--sync", window}, env_);
  const QImage after = SettledScreenshot("after");
  ASSERT_EQ(before.size(), after.size());

  // Rows where most of a photo's width changed, and the columns they span.
  int fullRows = 0, left = after.width(), right = -1;
  for (int y = 0; y < after.height(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    int changed = 0, rowLeft = after.width(), rowRight = -1;
    for (int x = 0; x < after.width(); ++x) {
      if (a[x] == b[x]) continue;
      ++changed;
      rowLeft = std::min(rowLeft, x);
      rowRight = std::max(rowRight, x);
    }
    if (changed < kPhotoWidth * 3 / 4) continue;
    ++fullRows;
    left = std::min(left, rowLeft);
    right = std::max(right, rowRight);
  }
  EXPECT_GE(fullRows, kPhotoHeight * 9 / 10);
  EXPECT_LE(fullRows, kPhotoHeight);
  EXPECT_LE(right - left + 1, kPhotoWidth);
}

}  // namespace
