#include "desktop/programrunner.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
// A desktop setting answers at once; a tool that hangs (a session bus that never replies)
// must not freeze the program.
constexpr int kTimeoutMs = 5000;
}  // namespace

ProgramResult RunProgram(const QString& program, const QStringList& arguments) {
  ProgramResult result;
  const QString executable = QStandardPaths::findExecutable(program);
  if (executable.isEmpty()) return result;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(executable, arguments);
  if (!process.waitForStarted(kTimeoutMs)) return result;
  if (!process.waitForFinished(kTimeoutMs)) {
    process.kill();
    process.waitForFinished(kTimeoutMs);
    return result;
  }
  result.ran = process.exitStatus() == QProcess::NormalExit;
  result.exitCode = process.exitCode();
  result.output = process.readAllStandardOutput();
  return result;
}
