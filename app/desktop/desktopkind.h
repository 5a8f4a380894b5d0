// Which desktop the program runs on, as far as its wallpaper setting goes: the desktops
// whose own setting can be read and written from outside.
#pragma once

#include <QString>

enum class DesktopKind { None, Gnome, Cinnamon, Mate, Kde, Xfce };

// From the values of XDG_CURRENT_DESKTOP (names separated by ':', the first known one wins)
// and, when that names none we know, DESKTOP_SESSION.
DesktopKind DetectDesktop(const QString& currentDesktop, const QString& session);
// The same from this process's environment.
DesktopKind DetectDesktop();
