// Test support: an X server of the test's own (Xvfb on a free display) with the openbox
// window manager on it, the program started there with private settings, and the X tools
// that look at its windows.
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

#include "support/x_display.h"

class XSession {
 public:
  ~XSession() { StopProcesses({&program_, &windowManager_, &server_}); }

  // Xvfb with a screen of size, then openbox, which is ready once it has announced itself
  // on the root window. A window manager that ends before that never will; on a loaded
  // machine one can fail to open a server that has just started, so a new server and window
  // manager are tried, three times at most. Failure() says why the last one failed.
  bool Start(QSize size) {
    if (!home_.isValid()) return Fail("no temporary home");
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (StartOnce(size)) return true;
      StopProcesses({&windowManager_, &server_});
    }
    return false;
  }
  // Why Start failed.
  std::string Failure() const { return failure_.toStdString(); }

  // The settings file the program reads (INI text), written before StartProgram.
  void WriteSettings(const QByteArray& ini) { WriteProgramSettings(home_.path(), ini); }
  QString SettingsFile() const { return ProgramSettingsFile(home_.path()); }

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
    return RunTool(program, arguments, env_);
  }
  QString Home() const { return home_.path(); }
  // Sets a variable of the environment the program started next and the tools get.
  void SetVariable(const QString& name, const QString& value) { env_.insert(name, value); }
  const QProcessEnvironment& Environment() const { return env_; }

 private:
  bool StartOnce(QSize size) {
    env_ = DisplayEnvironment(home_.path(), {});
    if (!StartXvfb(server_, env_, QString("%1x%2x24").arg(size.width()).arg(size.height())))
      return Fail("Xvfb did not start (its messages are above)");
    windowManager_.setProcessEnvironment(env_);
    windowManager_.setProcessChannelMode(QProcess::ForwardedChannels);
    windowManager_.start("openbox", {});
    if (!windowManager_.waitForStarted()) return Fail("openbox did not start");
    const bool announced = WaitFor(
        [this] {
          return windowManager_.waitForFinished(0) ||
                 Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        },
        200);
    if (windowManager_.state() == QProcess::NotRunning)
      return Fail(QString("openbox ended (status %1) on %2 before it announced itself")
                      .arg(windowManager_.exitCode())
                      .arg(env_.value("DISPLAY")));
    return announced || Fail("openbox has not announced itself on " + env_.value("DISPLAY"));
  }
  bool Fail(const QString& why) {
    failure_ = why;
    return false;
  }

  QTemporaryDir home_;
  QString failure_;
  QProcessEnvironment env_;
  QProcess server_, windowManager_, program_;
};
