// A real module's own dialog in the program on an X server with a window manager: chosen
// from Image > Adobe it appears over the program with the keyboard, Escape (its Cancel)
// leaves the picture as it was, Return (its OK) applies the filter, and Undo restores it.
#include <gtest/gtest.h>

#include <QImage>

#include "filters/wine/wineprefix.h"
#include "support/fixtures.h"
#include "support/qt_app.h"
#include "support/x_session.h"

namespace {

constexpr char kDialogTitle[] = "Untitled 456";

class FilterDialogScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import"})
      if (!Have(tool)) GTEST_SKIP() << "needs " << tool;
    if (FindWine64().isEmpty()) GTEST_SKIP() << "wine64 is not installed (Debian package wine64)";
    ASSERT_FALSE(TestBridgePath().empty()) << "Wine is here but the build made no bridge";
    ASSERT_TRUE(x_.Start(QSize(1280, 1024))) << x_.Failure();
  }
  // A part of the picture (below where the dialog opens) once the screen has stopped
  // changing for two seconds: on a loaded machine the start's late steps (the palette
  // docking, the effect scan) can still move the picture after a shorter pause. The
  // status bar and the tool bar change with every run and are left out.
  QImage Settled(const QString& window) {
    QImage last;
    int same = 0;
    for (int i = 0; i < 120 && same < 8; ++i) {
      const QString path = x_.Home() + "/shot.png";
      x_.Run("import", {"-window", "root", path});
      const QRect client = x_.ClientGeometry(window);
      const QImage shot = QImage(path).copy(client.x() + 20, client.y() + 600, 300, 200);
      same = !last.isNull() && shot == last ? same + 1 : 0;
      last = shot;
      QThread::msleep(250);
    }
    return last;
  }
  QString Active() const { return x_.Run("xdotool", {"getactivewindow", "getwindowname"}); }
  void ChooseTheFilter(const QString& window) {
    x_.Run("xdotool", {"windowactivate", "--sync", window});
    x_.Run("xdotool", {"key", "--delay", "200", "alt+i", "a", "Return", "Return"});
  }

  XSession x_;
};

TEST_F(FilterDialogScreen, TheDialogTakesTheKeysCancelKeepsOkAppliesUndoRestores) {
  TempDir modules;
  RealFilterWithDialog(modules);
  x_.WriteSettings("[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\nUseAdobe=1\n"
                   "AdobeLoc=" + QByteArray::fromStdString(modules.Path()) + "\n");
  QImage photo(160, 120, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb(255 - y * 2, x, y * 2));
  const QString picture = x_.Home() + "/photo.png";
  ASSERT_TRUE(photo.save(picture));
  const QString window = x_.StartProgram(QString::fromStdString(BinDir()) + "/qob", {picture});
  ASSERT_FALSE(window.isEmpty()) << x_.Program().readAllStandardError().toStdString();
  const QImage before = Settled(window);

  // The first use prepares Wine, which takes a while.
  ChooseTheFilter(window);
  ASSERT_TRUE(WaitFor([&] { return Active() == kDialogTitle; }, 900)) << Active().toStdString();
  x_.Run("import", {"-window", "root", QString::fromStdString(BinDir()) + "/../tests/filterdialog.png"});
  x_.Run("xdotool", {"key", "Escape"});
  ASSERT_TRUE(WaitFor([&] { return Active() != kDialogTitle; }));
  EXPECT_EQ(Settled(window), before);

  ChooseTheFilter(window);
  ASSERT_TRUE(WaitFor([&] { return Active() == kDialogTitle; }, 300));
  x_.Run("xdotool", {"key", "Return"});
  ASSERT_TRUE(WaitFor([&] { return Active() != kDialogTitle; }));
  EXPECT_NE(Settled(window), before);

  x_.Run("xdotool", {"windowactivate", "--sync", window});
  x_.Run("xdotool", {"key", "ctrl+z"});
  EXPECT_EQ(Settled(window), before);
}

}  // namespace
