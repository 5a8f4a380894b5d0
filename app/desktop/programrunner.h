// Running a desktop tool (gsettings, update-mime-database ...): always a program with its
// arguments as a list, never through a shell, so that no text in them is ever a command.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct ProgramResult {
  bool ran = false;  // started and ended by itself within the time allowed
  int exitCode = -1;
  QByteArray output;  // standard output

  bool Succeeded() const { return ran && exitCode == 0; }
};

// Runs program (a name looked up in PATH, or a path) with arguments and waits for it.
using ProgramRunner = std::function<ProgramResult(const QString& program, const QStringList&)>;

// The real runner: QProcess, at most a few seconds; a program not found does not run.
ProgramResult RunProgram(const QString& program, const QStringList& arguments);
