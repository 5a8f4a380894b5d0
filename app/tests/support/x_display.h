// Test support: a virtual X display on which a test runs the real program: the tools it
// needs, runs of them on the display, bounded waits, the program's private environment and
// settings, and stopping what the test started.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <functional>
#include <initializer_list>

inline bool Have(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Runs program to its end (at most 30 s); its standard output, trimmed.
inline QString RunTool(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& env) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  process.waitForFinished(30000);
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Waits (a bounded number of polls) until probe succeeds.
inline bool WaitFor(const std::function<bool()>& probe, int polls = 300) {
  for (int i = 0; i < polls; ++i) {
    if (probe()) return true;
    QThread::msleep(100);
  }
  return false;
}

// The settings file of the program at home, and writing it (INI text).
inline QString ProgramSettingsFile(const QString& home) { return home + "/config/Vintoma/QOB.ini"; }
inline void WriteProgramSettings(const QString& home, const QByteArray& ini) {
  QDir().mkpath(home + "/config/Vintoma");
  QFile file(ProgramSettingsFile(home));
  if (file.open(QIODevice::WriteOnly)) file.write(ini);
}

// The environment of the program at home: its own settings and caches there, and the
// stored settings `ini` (the text of the settings file). StartXvfb adds the display.
inline QProcessEnvironment DisplayEnvironment(const QString& home, const QByteArray& ini) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_CACHE_HOME", home + "/cache");
  env.remove("QT_QPA_PLATFORM");
  // The X11 keyboard library reads past its strings under strict string checks, and
  // the platform plug-in keeps its allocations to the end: neither is the program's.
  env.insert("ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1");
  WriteProgramSettings(home, ini);
  return env;
}

// Ends the processes, the first first.
inline void StopProcesses(std::initializer_list<QProcess*> processes) {
  for (QProcess* process : processes) {
    if (process->state() == QProcess::NotRunning) continue;
    process->terminate();
    if (!process->waitForFinished(5000)) process->kill();
    process->waitForFinished(5000);
  }
}

// Starts Xvfb at size (e.g. "1280x1024x24") on a free display and points env's DISPLAY
// at it; true once the display answers. The number is drawn at random from a wide range:
// a server that ends removes its socket file, and can remove the one of a server that has
// just taken its number, so tests that run side by side must not reuse numbers at once.
// The server holding the number's lock file is checked to be this one.
inline bool StartXvfb(QProcess& xvfb, QProcessEnvironment& env, const QString& size) {
  // Nobody reads the server's warnings while a test polls: in a pipe they could fill it and
  // stop the server; in the test's own output they explain a failed start.
  xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int display = 100 + QRandomGenerator::global()->bounded(900);
    xvfb.start("Xvfb",
               {QStringLiteral(":%1").arg(display), "-screen", "0", size, "-nolisten", "tcp"});
    if (!xvfb.waitForStarted()) return false;
    env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(display));
    const bool ours = WaitFor([&] {
      if (xvfb.waitForFinished(0)) return true;  // the number was taken
      if (!lock.open(QIODevice::ReadOnly)) return false;
      const qint64 holder = lock.readAll().trimmed().toLongLong();
      lock.close();
      return holder == xvfb.processId() &&
             !RunTool("xdotool", {"getdisplaygeometry"}, env).isEmpty();
    });
    if (ours && xvfb.state() == QProcess::Running) return true;
    StopProcesses({&xvfb});
  }
  return false;
}

// A screenshot of the whole display into path, taken once the screen has stopped changing.
inline QImage SettledScreenshot(const QProcessEnvironment& env, const QString& path) {
  QImage last;
  for (int i = 0; i < 50; ++i) {
    RunTool("import", {"-window", "root", path}, env);
    QImage next = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (!last.isNull() && next == last) break;
    last = next;
    QThread::msleep(200);
  }
  return last;
}
