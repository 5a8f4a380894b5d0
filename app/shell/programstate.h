// The program's mutable state in one value: the settings and the image workspace. One
// instance lives for the run; tests put it back to a first start with ResetProgramState.
#pragma once

#include "shell/imagewindow.h"
#include "shell/settings.h"

struct ProgramState {
  Settings settings;
  ImageWorkspace workspace;
};

ProgramState& State();

// Back to the state of a first start: default settings, no image windows.
void ResetProgramState();
