// The desktop wallpaper through each desktop's own setting: gsettings for GNOME, Cinnamon
// and MATE, the Plasma shell's scripting call for KDE, xfconf-query for XFCE.
#pragma once

#include <QString>

#include "desktop/desktopkind.h"
#include "desktop/programrunner.h"

// The program the desktop's setting is reached through; empty for DesktopKind::None.
QString WallpaperSettingProgram(DesktopKind desktop);
// Makes the image file (an absolute path) the desktop's wallpaper; false when the desktop's
// setting could not be written.
bool SetWallpaper(DesktopKind desktop, const QString& file, const ProgramRunner& run);
// The local file the desktop's setting names as its wallpaper; empty when there is none.
QString CurrentWallpaper(DesktopKind desktop, const ProgramRunner& run);
