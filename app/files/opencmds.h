// The Open commands: File > Open with its button, the previous and next image of the
// current file's folder, and the opening of files named on the command line.
#pragma once

#include <QString>

class Program;

void OpenImageClick(Program& program);
void OpenPrevBtnClick(Program& program);
void OpenNextBtnClick(Program& program);
// Opens a file named on the command line in a new window. An argument that names no file
// but has the form of a recent-files entry ("file: n") opens image n of that file.
int OpenCommandLineFile(Program& program, const QString& argument);

// Connects the commands and the loading road to the main window and its image windows.
void InstallOpenCommands(Program& program);
