// Placing a window in the middle of the primary screen, as the start and the small
// dialogs of the shell do.
#pragma once

class QWidget;

// Left = (screen width - window width) / 2 and Top likewise, truncated towards zero.
void CenterOnScreen(QWidget& window);
