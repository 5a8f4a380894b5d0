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
#include "support/x_display.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;

// The tool's output; nothing when it has not finished within timeoutMs (it is killed).
QByteArray RunToolFor(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& env, int timeoutMs) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(5000);
    return {};
  }
  return process.readAllStandardOutput();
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
    // A stored level and placement: no first-run question; images shown at 1:1.
    env_ = DisplayEnvironment(dir_.path(),
                              "[MainForm]\nLeft=0\nTop=0\nMaximized=0\n[Preferences]\nLevel=1\n"
                              "FixZoom=1\nFixZoomVal=1\n");
    ASSERT_TRUE(StartXvfb(xvfb_, env_, "1280x1024x24"));
  }
  void TearDown() override { StopProcesses({&xclip_, &qob_, &xvfb_}); }
  // The main window's id: of the program's top-level windows (the start panel, the
  // floating palette bar) the one whose caption is the program's name alone.
  QString MainWindow() {
    const QStringList ids =
        RunTool("xdotool", {"search", "--onlyvisible", "--classname", "qob"}, env_).split('\n');
    for (const QString& id : ids)
      if (RunTool("xdotool", {"getwindowname", id.trimmed()}, env_).trimmed() ==
          QLatin1String("Tessaline"))
        return id.trimmed();
    return {};
  }
  // The program's visible windows and their captions, for a failure's message.
  QString WindowNames() {
    QString names;
    for (const QString& id :
         RunTool("xdotool", {"search", "--onlyvisible", "--classname", "qob"}, env_).split('\n'))
      names += id + " [" + RunTool("xdotool", {"getwindowname", id.trimmed()}, env_) + "] ";
    return names;
  }
  // A request the owner misses would wait for ever; callers poll, so a request that
  // takes long is given up and asked again.
  QByteArray Clipboard(const QString& type) {
    return RunToolFor("xclip", {"-o", "-selection", "clipboard", "-t", type}, env_, 3000);
  }
  QImage Screenshot() {
    const QString path = dir_.path() + "/screen.png";
    RunTool("import", {"-window", "root", path}, env_);
    return QImage(path).convertToFormat(QImage::Format_RGB32);
  }
  void Keys(const QStringList& keys) {
    for (const QString& key : keys) RunTool("xdotool", {"key", "--delay", "60", key}, env_);
  }
  // A busy program can lose typed keys (a menu not yet open when its item's letter
  // arrives), so the keys are typed again until done shows their effect.
  bool TypeUntil(const QStringList& keys, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      RunTool("xdotool", {"windowfocus", "--sync", MainWindow()}, env_);
      Keys(keys);
      if (done()) return true;
    }
    return false;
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
  ASSERT_TRUE(WaitFor([&] { return !MainWindow().isEmpty(); }))
      << "windows: " << WindowNames().toStdString()
      << "\nqob: " << qob_.readAllStandardError().toStdString();

  // xclip stays in the foreground and serves the picture until another program takes
  // the clipboard.
  xclip_.setProcessEnvironment(env_);
  xclip_.start("xclip", {"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", png});
  ASSERT_TRUE(xclip_.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return Clipboard("TARGETS").contains("image/png"); }));

  // Edit > Paste as new.
  ASSERT_TRUE(TypeUntil({"alt+e", "n"}, [&] {
    return WaitFor([&] { return Find(Screenshot(), picture).x() >= 0; }, 40);
  })) << "the pasted picture is not on the screen";

  // Edit > Copy of the new image: qob owns the clipboard, xclip lets go.
  ASSERT_TRUE(TypeUntil({"alt+e", "c"}, [&] { return xclip_.waitForFinished(10000); }));
  QImage back;
  ASSERT_TRUE(WaitFor([&] { return back.loadFromData(Clipboard("image/png"), "PNG"); }));
  ASSERT_EQ(back.size(), picture.size());
  back = back.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(back.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
}

}  // namespace
