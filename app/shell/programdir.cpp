// The program folder global (see programdir.h).
#include "shell/programdir.h"

QString ProgramDir;
