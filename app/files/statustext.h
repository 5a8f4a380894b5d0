// Short notes in the current image window's status panel.
#pragma once

#include <QString>

// Shows text in the current window's status panel; with seconds > 0 it goes again after
// that time unless another text has replaced it.
void ShowStatusText(const QString& text, int seconds);
