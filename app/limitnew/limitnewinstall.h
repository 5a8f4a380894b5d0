// Plugs Color > Limit Colors into the main window through the unit hub.
#pragma once

class Program;
class TMainForm;

void InstallLimitColors(Program& program, TMainForm& form);
