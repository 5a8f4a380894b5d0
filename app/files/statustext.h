// Short notes in the message panel of the current image window's status bar.
#pragma once

#include <QString>

struct ImageWorkspace;

// Shows text in the current window's message panel; with seconds > 0 it goes again
// after that time unless another text has replaced it.
void ShowStatusText(const ImageWorkspace& workspace, const QString& text, int seconds);
