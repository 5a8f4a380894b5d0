// The Desktop menu's wallpaper items: the current wallpaper into a new image window, and the
// current image out as the wallpaper, through the desktop's own setting.
#pragma once

#include <QString>

#include "desktop/desktopkind.h"
#include "desktop/programrunner.h"
#include "files/loadimage.h"

class Program;

// The desktop the items work on and how its setting is reached.
struct WallpaperDesktop {
  DesktopKind kind = DesktopKind::None;
  ProgramRunner run = RunProgram;
};

// The file the export writes: Brimwall.bmp in the program's folder of XDG_DATA_HOME.
QString WallpaperExportPath();

// The desktop's wallpaper setting can be reached: a desktop was found and the program its
// setting is reached through is installed.
bool WallpaperSettingReachable(const WallpaperDesktop& desktop);

// What the menu offers when it opens: nothing without a desktop whose setting we can reach;
// import only while the wallpaper's file can be read.
struct WallpaperItems {
  bool importEnabled = false;
  bool exportEnabled = false;
};
WallpaperItems WallpaperItemsState(const WallpaperDesktop& desktop);

// Loads the wallpaper into a new image window by the loading road, which reports and
// closes again a window whose file gave no image.
LoadImageResult ImportWallpaper(Program& program, const WallpaperDesktop& desktop);
// Writes the program's current image to WallpaperExportPath() and makes that the wallpaper.
// The document keeps its own name and state. False after telling the user what failed.
bool ExportWallpaper(Program& program, const WallpaperDesktop& desktop);
