// wine64, its environment and the prefix.
#include "filters/wine/wineprefix.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The mark lies inside the prefix, so deleting the prefix directory deletes the mark too and the
// next EnsureWinePrefix makes everything again.
QString ReadyMark(const QString& prefix) { return prefix + QStringLiteral("/.qob-ready"); }

// Making a prefix takes seconds; anything near this has hung.
constexpr int kPrefixTimeoutMs = 10 * 60 * 1000;

}  // namespace

QString FindWine64() {
  const QString onPath = QStandardPaths::findExecutable(QStringLiteral("wine64"));
  if (!onPath.isEmpty()) return onPath;
  // Given a list of directories, findExecutable looks only there and not on the search path, hence
  // the separate call above.
  return QStandardPaths::findExecutable(
      QStringLiteral("wine64"),
      {QStringLiteral("/usr/lib/wine"), QStringLiteral("/usr/lib64/wine")});
}

QString FindWine32() {
  // Debian's wine32 puts its loader here and no "wine" on the search path; elsewhere the
  // "wine" on the path runs 32-bit programs.
  const QString debian =
      QStandardPaths::findExecutable(QStringLiteral("wine"), {QStringLiteral("/usr/lib/wine")});
  if (!debian.isEmpty()) return debian;
  return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

QProcessEnvironment WineEnvironment(const QString& prefix, bool win32) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("WINEPREFIX"), prefix);
  if (win32) env.insert(QStringLiteral("WINEARCH"), QStringLiteral("win32"));
  env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,err+all"));
  // An empty load order after the equals sign disables both libraries, which keeps Wine from
  // asking to install their engines.
  env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
  return env;
}

bool WinePrefixReady(const QString& prefix) { return QFile::exists(ReadyMark(prefix)); }

bool EnsureWinePrefix(const QString& wine, const QString& prefix, bool win32,
                      const std::function<bool()>& keepWaiting) {
  if (WinePrefixReady(prefix)) return true;
  // The lock file sits beside the prefix, so the parent directory has to exist before the lock can
  // be taken.
  if (!QDir().mkpath(QFileInfo(prefix).absolutePath())) return false;
  QLockFile lock(prefix + QStringLiteral(".lock"));
  // LockFailedError means that another holder has the lock, which is worth waiting for; other
  // errors, such as a missing permission, would not pass with time.
  while (!lock.tryLock(100))
    if (lock.error() != QLockFile::LockFailedError || !keepWaiting()) return false;
  if (WinePrefixReady(prefix)) return true;  // made by whoever held the lock

  QProcess boot;
  boot.setProcessEnvironment(WineEnvironment(prefix, win32));
  boot.setStandardOutputFile(QProcess::nullDevice());
  boot.setStandardErrorFile(QProcess::nullDevice());
  boot.start(wine, {QStringLiteral("wineboot"), QStringLiteral("--init")});
  if (!boot.waitForStarted()) return false;
  QElapsedTimer clock;
  clock.start();
  // Each wait lasts at most 100 ms, which sets the pace at which keepWaiting is asked.
  while (!boot.waitForFinished(100)) {
    if (!keepWaiting() || clock.elapsed() > kPrefixTimeoutMs) {
      boot.kill();
      boot.waitForFinished();
      return false;
    }
  }
  if (boot.exitStatus() != QProcess::NormalExit || boot.exitCode() != 0) return false;
  // Written last, after a clean exit, so a prefix left half made by a failure or a timeout is
  // never taken for ready.
  QFile mark(ReadyMark(prefix));
  return mark.open(QIODevice::WriteOnly);
}
