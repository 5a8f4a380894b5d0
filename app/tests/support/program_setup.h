// Test support: the program state a windowed test starts from: settings in a private
// folder, the built program folder, the English texts, and no units installed.
#pragma once

#include <QSettings>
#include <QString>

#include "shell/lang.h"
#include "shell/programdir.h"
#include "shell/units.h"
#include "qt_app.h"

// False when the English language file could not be loaded.
inline bool StartProgramState(const QString& configDir) {
  TestApp();
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configDir);
  ProgramDir = QString::fromStdString(BinDir()) + QLatin1Char('/');
  CreateLanguage();
  const bool loaded = LoadLanguageFile(*Lang, QStringLiteral("English"));
  Units().Clear();
  return loaded;
}
