// The program's own folder, ending in '/': where it finds its language files, plug-ins
// and help. Set once at start before anything reads it.
#pragma once

#include <QString>

extern QString ProgramDir;
