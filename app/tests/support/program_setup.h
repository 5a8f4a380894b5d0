// Test support: the program state a windowed test starts from: settings in a private
// folder, the built program folder and the English texts.
#pragma once

#include <QSettings>
#include <QString>

#include "shell/lang.h"
#include "shell/programdir.h"
#include "qt_app.h"

// False when the English language file could not be loaded into language.
inline bool StartProgramState(TLang& language, const QString& configDir) {
  TestApp();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir);
  ProgramDir = QString::fromStdString(BinDir()) + QLatin1Char('/');
  return LoadLanguageFile(language, QStringLiteral("English"));
}
