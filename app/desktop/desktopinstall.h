// Plugs the desktop integration into the shell: the file-type associations the preferences
// edit, and the Desktop menu's wallpaper items.
#pragma once

class TMainForm;
class UnitHub;

void InstallDesktop(UnitHub& units, TMainForm& form);
