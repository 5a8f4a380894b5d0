// The clipboard unit: the Edit menu's Copy, Paste, Paste as new, Delete and Cut, and the
// menu's enabling and captions.
#pragma once

class Program;
class TMainForm;

// Binds the commands through the unit hub (their menu items, function-bar buttons and the
// image windows' keys reach them by id) and follows the Edit menu and the clipboard for as
// long as form lives.
void InstallClipboard(Program& program, TMainForm& form);
