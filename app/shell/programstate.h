// Lookups of the program's state for code not yet handed its Program (shell/program.h).
#pragma once

#include "shell/imagewindow.h"
#include "shell/settings.h"

// Back to the state of a first start: default settings, no image windows.
void ResetProgramState();
