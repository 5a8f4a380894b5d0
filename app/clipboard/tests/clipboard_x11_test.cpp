// On a virtual X display, between the program and another program (xclip): a picture that
// xclip offers as image/png pastes into qob as a new image with its exact pixels, and
// qob's copy of that image reads back through xclip as the same pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "support/qt_app.h"

namespace {

const QString kDisplay = QStringLiteral(":25");
constexpr int kWidth = 40, kHeight = 30;

bool Have(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

QByteArray RunTool(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  process.waitForFinished(30000);
  return process.readAllStandardOutput();
}

// Waits (a bounded number of polls) until probe succeeds.
bool WaitFor(const std::function<bool()>& probe) {
  for (int i = 0; i < 300; ++i) {
    if (probe()) return true;
    QThread::msleep(100);
  }
  return false;
}

// Every pixel different from the others, none of them grey.
QImage TestPicture() {
  QImage picture(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      picture.setPixel(x, y, qRgb(x * 6 + 3, y * 8 + 5, 200 - x - y));
  return picture;
}

// Where picture lies in screen at 1:1, or (-1, -1).
QPoint Find(const QImage& screen, const QImage& picture) {
  for (int y = 0; y + picture.height() <= screen.height(); ++y)
    for (int x = 0; x + picture.width() <= screen.width(); ++x) {
      if (screen.pixel(x, y) != picture.pixel(0, 0)) continue;
      bool all = true;
      for (int v = 0; v < picture.height() && all; ++v)
        for (int u = 0; u < picture.width() && all; ++u)
          all = screen.pixel(x + u, y + v) == picture.pixel(u, v);
      if (all) return {x, y};
    }
  return {-1, -1};
}

class ClipboardX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool") || !Have("xclip") || !Have("import"))
      GTEST_SKIP() << "needs Xvfb, xdotool, xclip and ImageMagick";
    ASSERT_TRUE(dir_.isValid());
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("DISPLAY", kDisplay);
    env_.insert("HOME", dir_.path());
    env_.insert("XDG_CONFIG_HOME", dir_.path() + "/config");
    env_.insert("XDG_CACHE_HOME", dir_.path() + "/cache");
    env_.remove("QT_QPA_PLATFORM");
    // The X11 keyboard library reads past its strings under strict string checks, and
    // the platform plug-in keeps its allocations to the end: neither is the program's.
    env_.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    // A stored level and placement: no first-run question; images shown at 1:1.
    QDir().mkpath(dir_.path() + "/config/Vintoma");
    QFile ini(dir_.path() + "/config/Vintoma/QOB.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\nFixZoom=1\nFixZoomVal="
        "1\n");
    ini.close();
    xvfb_.start("Xvfb", {kDisplay, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    ASSERT_TRUE(xvfb_.waitForStarted());
    ASSERT_TRUE(
        WaitFor([this] { return !RunTool("xdotool", {"getdisplaygeometry"}, env_).isEmpty(); }));
  }
  void TearDown() override {
    for (QProcess* process : {&xclip_, &qob_, &xvfb_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
  }
  QByteArray Clipboard(const QString& type) {
    return RunTool("xclip", {"-o", "-selection", "clipboard", "-t", type}, env_);
  }
  QImage Screenshot() {
    const QString path = dir_.path() + "/screen.png";
    RunTool("import", {"-window", "root", path}, env_);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
  }
  void Keys(const QStringList& keys) {
    for (const QString& key : keys) RunTool("xdotool", {"key", "--delay", "60", key}, env_);
  }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  QProcess xvfb_, qob_, xclip_;
};

TEST_F(ClipboardX11Test, PicturesTravelBothWaysBetweenQobAndAnotherProgram) {
  const QImage picture = TestPicture();
  const QString png = dir_.path() + "/picture.png";
  ASSERT_TRUE(picture.save(png));

  qob_.setProcessEnvironment(env_);
  qob_.start(QString::fromStdString(BinDir()) + "/qob", QStringList());
  ASSERT_TRUE(qob_.waitForStarted());
  QString window;
  ASSERT_TRUE(WaitFor([&] {
    window = QString::fromLocal8Bit(
                 RunTool("xdotool", {"search", "--onlyvisible", "--classname", "qob"}, env_))
                 .split('\n')
                 .value(0)
                 .trimmed();
    return !window.isEmpty();
  })) << qob_.readAllStandardError().toStdString();

  // xclip stays in the foreground and serves the picture until another program takes
  // the clipboard.
  xclip_.setProcessEnvironment(env_);
  xclip_.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
  ASSERT_TRUE(xclip_.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return Clipboard("TARGETS").contains("image/png"); }));

  // Edit > Paste as new.
  RunTool("xdotool", {"windowfocus", "--sync", window}, env_);
  Keys({"alt+e", "n"});
  QPoint at(-1, -1);
  ASSERT_TRUE(WaitFor([&] {
    at = Find(Screenshot(), picture);
    return at.x() >= 0;
  })) << "the pasted picture is not on the screen";

  // Edit > Copy of the new image: qob owns the clipboard, xclip lets go.
  Keys({"alt+e", "c"});
  ASSERT_TRUE(xclip_.waitForFinished(30000));
  QImage back;
  ASSERT_TRUE(WaitFor([&] { return back.loadFromData(Clipboard("image/png"), "PNG"); }));
  ASSERT_EQ(back.size(), picture.size());
  back = back.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
}

}  // namespace
