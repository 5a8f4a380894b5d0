// Connects the file dialogs to the shell and the file commands: the open dialog with its
// preview and the save dialog with its format options (each created once for the whole
// run), and their recent folders.
#pragma once

class Program;

void InstallFileDialogs(Program& program);
