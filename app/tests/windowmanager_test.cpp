// The program on an X server with a window manager (openbox): the main window's frame,
// title bar included, covers the work area at start, also when the stored position had
// put the title bar off the screen, and the position written at the end keeps it on; the
// image windows keep their order when the preferences are accepted; the main window paints
// at its fitted size only.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSettings>
#include <string>
#include <vector>

#include "support/qt_app.h"
#include "support/x_session.h"

namespace {

constexpr QSize kScreen(1280, 1024);

class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"})
      if (!Have(tool)) GTEST_SKIP() << "needs " << tool;
    ASSERT_TRUE(x_.Start(kScreen)) << x_.Failure();
  }
  QString Qob() const { return QString::fromStdString(BinDir()) + "/qob"; }

  XSession x_;
};

TEST_F(WindowManagerTest, TheFrameCoversTheWorkAreaWithItsTitleBarOnTheScreen) {
  x_.WriteSettings("[MainForm]\nLeft=-30\nTop=-20\nMaximized=0\n[Preferences]\nLevel=1\n");
  // With a file there is no splash to mistake for the main window.
  const QString picture = x_.Home() + "/small.png";
  QImage(16, 16, QImage::Format_RGB32).save(picture);
  const QString window = x_.StartProgram(Qob(), {picture});
  ASSERT_FALSE(window.isEmpty()) << x_.Program().readAllStandardError().toStdString();
  const QRect work(QPoint(0, 0), kScreen);
  // The window manager frames the window after it appeared; the frame is fitted then.
  EXPECT_TRUE(WaitFor([&] { return x_.FrameGeometry(window) == work; }))
      << x_.Run("xwininfo", {"-id", window}).toStdString();
  const QRect client = x_.ClientGeometry(window);
  EXPECT_GT(client.top(), work.top()) << "a title bar above the client";
  EXPECT_LE(client.bottom(), work.bottom()) << "the workspace's last row on the screen";

  // Alt+X ends the program the normal way, which writes the position.
  x_.Run("xdotool", {"windowactivate", "--sync", window});
  x_.Run("xdotool", {"key", "--clearmodifiers", "alt+x"});
  ASSERT_TRUE(x_.Program().waitForFinished(60000))
      << x_.Run("xdotool", {"getactivewindow"}).toStdString();
  QSettings stored(x_.SettingsFile(), QSettings::IniFormat);
  EXPECT_EQ(stored.value("MainForm/Top").toInt(), 0);
  EXPECT_EQ(stored.value("MainForm/Left").toInt(), 0);
}

// The frame is fitted when the window is first exposed, before it paints: every paint of
// the main window, the first included, is at the fitted size.
TEST_F(WindowManagerTest, TheMainWindowPaintsOnlyAtItsFittedSize) {
  x_.WriteSettings("[Preferences]\nLevel=1\n");
  const QString log = x_.Home() + "/paints.txt";
  x_.SetVariable("QT_PLUGIN_PATH", PAINTLOG_PLUGIN_DIR);
  x_.SetVariable("QT_QPA_GENERIC_PLUGINS", "paintlog");
  x_.SetVariable("PAINTLOG_OUT", log);
  // With a file there is no splash to mistake for the main window.
  const QString picture = x_.Home() + "/small.png";
  QImage(16, 16, QImage::Format_RGB32).save(picture);
  const QString window = x_.StartProgram(Qob(), {picture});
  ASSERT_FALSE(window.isEmpty()) << x_.Program().readAllStandardError().toStdString();
  ASSERT_TRUE(WaitFor([&] { return x_.FrameGeometry(window) == QRect(QPoint(0, 0), kScreen); }))
      << x_.Run("xwininfo", {"-id", window}).toStdString();
  QFile paints(log);
  ASSERT_TRUE(WaitFor([&] { return paints.size() > 0; }));
  ASSERT_TRUE(paints.open(QIODevice::ReadOnly));
  std::vector<std::string> sizes;
  for (const QByteArray& paint : paints.readAll().split('\n'))
    if (!paint.isEmpty()) sizes.push_back(paint.toStdString());
  const QRect client = x_.ClientGeometry(window);
  const std::string fitted =
      std::to_string(client.width()) + ' ' + std::to_string(client.height());
  EXPECT_EQ(sizes, std::vector<std::string>(sizes.size(), fitted));
}

// Pixels of the screen that show exactly this colour.
int PixelsOf(const QImage& screen, QRgb colour) {
  int count = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      count += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return count;
}

// Accepting the preferences draws the image windows again in their stacking order: the
// front window keeps its whole picture in sight and the ones behind stay covered.
TEST_F(WindowManagerTest, PreferencesOkKeepsTheImageWindowsInTheirOrder) {
  x_.WriteSettings(
      "[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\nFixZoom=1\nFixZoomVal=1\n");
  const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 200)};
  QStringList pictures;
  for (int i = 0; i < 3; ++i) {
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(colours[i]);
    pictures << x_.Home() + QString("/%1.png").arg(i);
    ASSERT_TRUE(picture.save(pictures.last()));
  }
  const QString window = x_.StartProgram(Qob(), pictures);
  ASSERT_FALSE(window.isEmpty()) << x_.Program().readAllStandardError().toStdString();
  QImage before;
  // The last picture opened is in front, whole.
  ASSERT_TRUE(WaitFor([&] {
    before = SettledScreenshot(x_.Environment(), x_.Home() + "/before.png");
    return PixelsOf(before, colours[2]) == 300 * 200;
  }));
  x_.Run("xdotool", {"windowactivate", "--sync", window});
  // Options > Preferences (its last item), then OK.
  x_.Run("xdotool", {"key", "--clearmodifiers", "--delay", "100", "alt+o", "Up", "Return"});
  ASSERT_TRUE(WaitFor([&] {
    return !x_.Run("xdotool", {"search", "--onlyvisible", "--name", "^Preferences"}).isEmpty();
  }));
  x_.Run("xdotool", {"key", "--clearmodifiers", "Return"});
  ASSERT_TRUE(WaitFor([&] {
    return x_.Run("xdotool", {"search", "--onlyvisible", "--name", "^Preferences"}).isEmpty();
  }));
  const QImage after = SettledScreenshot(x_.Environment(), x_.Home() + "/after.png");
  for (const QRgb colour : colours)
    EXPECT_EQ(PixelsOf(after, colour), PixelsOf(before, colour)) << qRed(colour);
}

}  // namespace
