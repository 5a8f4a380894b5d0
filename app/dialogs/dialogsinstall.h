// Connects the file dialogs to the shell and the file commands: the open dialog with its
// preview (created once for the whole run) and its recent folders.
#pragma once

class UnitHub;

void InstallFileDialogs(UnitHub& units);
