// Test support: a virtual X display on which a test runs the real program: the tools it
// needs, runs of them on the display, bounded waits, the program's private environment and
// settings, and stopping what the test started.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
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
inline QString ProgramSettingsFile(const QString& home) {
  return home + "/config/Vintoma/QOB.ini";
}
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

// Starts Xvfb at size (e.g. "1280x1024x24") on a free display and points env's DISPLAY
// at it; true once the display answers. The server picks the display itself and says
// which, so tests that run side by side never share one.
inline bool StartXvfb(QProcess& xvfb, QProcessEnvironment& env, const QString& size) {
  // Nobody reads the server's warnings while a test polls: in a pipe they could fill it and
  // stop the server; in the test's own output they explain a failed start.
  xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
  if (!xvfb.waitForStarted()) return false;
  QByteArray number;
  while (!number.contains('\n') && xvfb.waitForReadyRead(30000))
    number += xvfb.readAllStandardOutput();
  bool ok = false;
  const int display = number.trimmed().toInt(&ok);
  if (!ok) return false;
  env.insert("DISPLAY", QStringLiteral(":%1").arg(display));
  return WaitFor([&env] { return !RunTool("xdotool", {"getdisplaygeometry"}, env).isEmpty(); });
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

// Ends the processes, the first first.
inline void StopProcesses(std::initializer_list<QProcess*> processes) {
  for (QProcess* process : processes) {
    if (process->state() == QProcess::NotRunning) continue;
    process->terminate();
    if (!process->waitForFinished(5000)) process->kill();
    process->waitForFinished(5000);
  }
}
