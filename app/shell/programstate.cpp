// The one program state (see programstate.h).
#include "shell/programstate.h"

ProgramState& State() {
  static ProgramState state;
  return state;
}

Settings& Prefs() { return State().settings; }

ImageWorkspace& Workspace() { return State().workspace; }

void ResetProgramState() { State() = ProgramState{}; }
