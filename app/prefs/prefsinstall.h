// Plugs Options > Preferences (and the function bar's button that shares it) into the
// main window through the unit hub.
#pragma once

class Program;
class TMainForm;

// The dialog remembers its page and place for as long as form lives.
void InstallPreferences(Program& program, TMainForm& form);
