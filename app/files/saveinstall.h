// Connects the saving road and the Save commands to the main window and its image
// windows.
#pragma once

class Program;

void InstallSaveCommands(Program& program);
