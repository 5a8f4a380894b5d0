// Placing a window on the screens: in the middle of the primary screen, as the start and
// the small dialogs of the shell do, and back within reach at a restored position.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;
struct ImageWorkspace;

// How much of a window's caption stays on a screen so that it can be grabbed.
inline constexpr int kCaptionGrip = 100;

// Left = (screen width - window width) / 2 and Top likewise, truncated towards zero.
void CenterOnScreen(QWidget& window);

// The position nearest to topLeft at which the caption of a window `width` wide lies on
// one of the screens' available areas: its top edge inside the area and at least
// kCaptionGrip pixels of it across. The screen nearest to the caption's middle is used.
QPoint CaptionOnScreen(QPoint topLeft, int width, const QList<QRect>& screens);
// The widget moved to its stored position, kept within reach by CaptionOnScreen.
void RestorePosition(QWidget& window, QPoint stored);

// The centred place of a panel of size panel in the work area work (screen coordinates),
// kept inside the work area; when the panel is larger, its top-left corner stays visible.
QPoint CentredPanelPosition(const QRect& work, QSize panel);
// Where a dialog that remembers its place between openings goes: left and top as stored,
// or centred in the work area while left is -1 (it has not been closed yet).
QPoint RememberedOrCentred(const ImageWorkspace& workspace, int left, int top, QSize dialog);
// The place of a window of size window beside the area avoid (screen coordinates) inside
// the work area: to its right, else left, below or above it, level with it as far as the
// work area allows; where no side has room, the side that covers least of it.
QPoint BesideArea(const QRect& avoid, QSize window, const QRect& work);
// The workspace of the main window in screen coordinates; the primary screen's free area
// while there is no main window.
QRect WorkAreaOnScreen(const ImageWorkspace& workspace);
