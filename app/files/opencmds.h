// The Open commands: File > Open with its button, the previous and next image of the
// current file's folder, and the opening of files named on the command line.
#pragma once

void OpenImageClick();
void OpenPrevBtnClick();
void OpenNextBtnClick();

// Connects the commands and the loading road to the main window and its image windows.
void InstallOpenCommands();
