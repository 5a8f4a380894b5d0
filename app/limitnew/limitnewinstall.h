// Plugs Color > Limit Colors into the main window through the unit hub.
#pragma once

class TMainForm;
class UnitHub;

void InstallLimitColors(UnitHub& units, TMainForm& form);
