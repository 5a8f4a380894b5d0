// The clipboard unit: the Edit menu's Copy, Paste, Paste as new, Delete and Cut, and the
// menu's enabling and captions.
#pragma once

class TMainForm;

// Binds the commands through the unit hub, under the names of their menu items (and so
// their function-bar buttons) and of their handlers (which the image window's keys ask
// for), and follows the Edit menu and the clipboard for as long as form lives.
void InstallClipboard(TMainForm& form);
