// Test support: the program state a windowed test starts from: settings in a private
// folder, the built program folder and the English texts.
#pragma once

#include <QSettings>
#include <QString>

#include "shell/lang.h"
#include "shell/program.h"
#include "qt_app.h"

// The folder the build puts the program, its language files and plug-ins in, ending in '/'.
inline QString BuiltProgramDir() { return QString::fromStdString(BinDir()) + QLatin1Char('/'); }

// False when the English language file could not be loaded into the program's language.
inline bool StartProgramState(Program& program, const QString& configDir) {
  TestApp();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir);
  program.programDir = BuiltProgramDir();
  return LoadLanguageFile(program.language, program.programDir, QStringLiteral("English"));
}
