// Test support: an X server of the test's own (Xvfb on the first free display of a range)
// with the openbox window manager on it, the program started there with private settings,
// and the X tools that look at its windows.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

class XSession {
 public:
  static bool Have(const char* program) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
  }

  // Waits (a bounded number of polls) until probe succeeds.
  static bool WaitFor(const std::function<bool()>& probe, int polls = 300) {
    for (int i = 0; i < polls; ++i) {
      if (probe()) return true;
      QThread::msleep(100);
    }
    return false;
  }

  ~XSession() {
    for (QProcess* process : {&program_, &windowManager_, &server_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(5000)) process->kill();
      process->waitForFinished(5000);
    }
  }

  // Xvfb with a screen of size on a free display from firstDisplay on, then openbox, which
  // is ready once it has announced itself on the root window.
  bool Start(QSize size, int firstDisplay) {
    if (!home_.isValid()) return false;
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("HOME", home_.path());
    env_.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    env_.insert("XDG_CACHE_HOME", home_.path() + "/cache");
    env_.remove("QT_QPA_PLATFORM");
    // The X11 keyboard library reads past its strings under strict string checks, and
    // the platform plug-in keeps its allocations to the end: neither is the program's.
    env_.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
    for (int n = firstDisplay; n < firstDisplay + 50 && display_.isEmpty(); ++n) {
      if (QFile::exists(QString("/tmp/.X%1-lock").arg(n)) ||
          QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
        continue;
      server_.start("Xvfb",
                    {QString(":%1").arg(n), "-screen", "0",
                     QString("%1x%2x24").arg(size.width()).arg(size.height()), "-nolisten", "tcp"});
      if (!server_.waitForStarted()) return false;
      env_.insert("DISPLAY", QString(":%1").arg(n));
      const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
      if (WaitFor([&] { return server_.state() != QProcess::Running || QFile::exists(socket); }) &&
          server_.state() == QProcess::Running)
        display_ = QString(":%1").arg(n);
    }
    if (display_.isEmpty()) return false;
    windowManager_.setProcessEnvironment(env_);
    windowManager_.start("openbox", {});
    return windowManager_.waitForStarted() &&
           WaitFor(
               [this] {
                 return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
               },
               600);
  }

  // The settings file the program reads (INI text), written before StartProgram.
  void WriteSettings(const QByteArray& ini) {
    QDir().mkpath(home_.path() + "/config/Vintoma");
    QFile file(home_.path() + "/config/Vintoma/QOB.ini");
    if (file.open(QIODevice::WriteOnly)) file.write(ini);
  }
  QString SettingsFile() const { return home_.path() + "/config/Vintoma/QOB.ini"; }

  // Starts the program and returns its main window's id (its largest window: not a
  // splash or a menu) once it is on the screen.
  QString StartProgram(const QString& executable, const QStringList& arguments) {
    program_.setProcessEnvironment(env_);
    program_.start(executable, arguments);
    if (!program_.waitForStarted()) return {};
    QString window;
    WaitFor([&] {
      int largest = 0;
      for (const QString& id : Run("xdotool", {"search", "--onlyvisible", "--classname", "qob"})
                                   .split('\n', Qt::SkipEmptyParts)) {
        const QRect area = ClientGeometry(id);
        if (area.width() * area.height() > largest) {
          largest = area.width() * area.height();
          window = id;
        }
      }
      return largest > 400 * 300;
    });
    return window;
  }
  QProcess& Program() { return program_; }

  // The window's own area on the screen, inside the frame.
  QRect ClientGeometry(const QString& window) const {
    const QString info = Run("xwininfo", {"-id", window});
    auto value = [&info](const QString& label) {
      for (const QString& line : info.split('\n'))
        if (line.trimmed().startsWith(label)) return line.section(':', 1).trimmed().toInt();
      return 0;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
            value("Height")};
  }
  // The window with the window manager's frame around it (left, right, top, bottom
  // widths as the manager announces them).
  QRect FrameGeometry(const QString& window) const {
    const QStringList extents = Run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"})
                                    .section('=', 1)
                                    .split(',', Qt::SkipEmptyParts);
    if (extents.size() != 4) return {};
    return ClientGeometry(window).adjusted(
        -extents[0].trimmed().toInt(), -extents[2].trimmed().toInt(), extents[1].trimmed().toInt(),
        extents[3].trimmed().toInt());
  }

  QString Run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
  }
  QString Home() const { return home_.path(); }

 private:
  QTemporaryDir home_;
  QProcessEnvironment env_;
  QString display_;
  QProcess server_, windowManager_, program_;
};
