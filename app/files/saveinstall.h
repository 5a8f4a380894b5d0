// Connects the saving road and the Save commands to the main window and its image
// windows.
#pragma once

void InstallSaveCommands();
