// The program on an X server with a window manager (openbox): the main window's frame,
// title bar included, covers the work area at start, also when the stored position had
// put the title bar off the screen, and the position written at the end keeps it on; the
// image windows keep their order when the preferences are accepted; the main window paints
// at its fitted size only; the splash is seen until the main window has been painted.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSettings>
#include <algorithm>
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

// The lines the paint probe wrote, once it has written one that starts with last.
std::vector<std::string> ProbeLog(const QString& file, const std::string& last) {
  std::vector<std::string> lines;
  WaitFor([&] {
    QFile log(file);
    lines.clear();
    if (log.open(QIODevice::ReadOnly))
      for (const QByteArray& line : log.readAll().split('\n'))
        if (!line.isEmpty()) lines.push_back(line.toStdString());
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.starts_with(last); });
  });
  return lines;
}

// Starts the program with the paint probe, logging to the session's paints.txt.
QString StartProbed(XSession& x, const QString& qob, const QStringList& files) {
  x.SetVariable("QT_PLUGIN_PATH", PAINTLOG_PLUGIN_DIR);
  x.SetVariable("QT_QPA_GENERIC_PLUGINS", "paintlog");
  x.SetVariable("PAINTLOG_OUT", x.Home() + "/paints.txt");
  return x.StartProgram(qob, files);
}

// The frame is fitted when the window is first exposed, before it paints: every paint of
// the main window, the first included, is at the fitted size.
TEST_F(WindowManagerTest, TheMainWindowPaintsOnlyAtItsFittedSize) {
  x_.WriteSettings("[Preferences]\nLevel=1\n");
  // With a file there is no splash to mistake for the main window.
  const QString picture = x_.Home() + "/small.png";
  QImage(16, 16, QImage::Format_RGB32).save(picture);
  const QString window = StartProbed(x_, Qob(), {picture});
  ASSERT_FALSE(window.isEmpty()) << x_.Program().readAllStandardError().toStdString();
  ASSERT_TRUE(WaitFor([&] { return x_.FrameGeometry(window) == QRect(QPoint(0, 0), kScreen); }))
      << x_.Run("xwininfo", {"-id", window}).toStdString();
  std::vector<std::string> sizes;
  for (const std::string& line : ProbeLog(x_.Home() + "/paints.txt", "MainForm "))
    if (line.starts_with("MainForm ")) sizes.push_back(line.substr(line.find(' ', 9) + 1));
  ASSERT_FALSE(sizes.empty());
  const QRect client = x_.ClientGeometry(window);
  const std::string fitted = std::to_string(client.width()) + ' ' + std::to_string(client.height());
  EXPECT_EQ(sizes, std::vector<std::string>(sizes.size(), fitted));
}

// The start returns to the event loop only at its end, and a window manager maps a window
// in its own time: the splash is painted into its window once that is on the screen, and
// it stays until the main window has been painted.
TEST_F(WindowManagerTest, TheSplashIsPaintedOnTheScreenAndGivesWayToThePaintedMainWindow) {
  x_.WriteSettings("[Preferences]\nLevel=1\n");
  ASSERT_FALSE(StartProbed(x_, Qob(), {}).isEmpty())
      << x_.Program().readAllStandardError().toStdString();
  const std::vector<std::string> lines = ProbeLog(x_.Home() + "/paints.txt", "AboutPanel hidden");
  // The place of the first line that starts with start, or the number of lines.
  auto first = [&lines](const std::string& start) {
    return std::find_if(lines.begin(), lines.end(),
                        [&](const std::string& line) { return line.starts_with(start); }) -
           lines.begin();
  };
  const auto splashOnScreen = first("AboutPanel 1 "), mainPainted = first("MainForm 1 "),
             splashHidden = first("AboutPanel hidden");
  std::string log;
  for (const std::string& line : lines) log += line + '\n';
  EXPECT_LT(splashOnScreen, splashHidden) << log;
  EXPECT_LT(mainPainted, splashHidden) << log;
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
