// The file commands unit: File > New, Close, Close All and Reopen with the recent-files
// list, and the Color menu's fast palette files.
#pragma once

class TMainForm;
class UnitHub;

void InstallFileCommands(UnitHub& units, TMainForm& form);
