// The program's desktop entry and MIME package in the user's data folder: the desktop only
// lets a program be the default opener of types it can find an entry for.
#pragma once

#include <QString>

#include "desktop/programrunner.h"

// The desktop entry's name, as mimeapps.list names the program.
inline constexpr char kDesktopEntryName[] = "qob.desktop";

// The entry starting executable; empty when the path cannot be written into an entry (a
// line break or another control character in it).
QString DesktopEntryText(const QString& executable);

// Writes the entry into XDG_DATA_HOME/applications unless some data folder of the desktop
// has one already, and our MIME package into XDG_DATA_HOME/mime/packages when it is missing
// or out of date, then has update-mime-database rebuild that folder's database. False when
// no entry could be found or written.
bool InstallUserDesktopFiles(const QString& executable, const ProgramRunner& run);
