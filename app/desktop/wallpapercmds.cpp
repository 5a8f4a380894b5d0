/*
 * Moves an image between the desktop's wallpaper setting and the program. Import asks the setting
 * for a file name and hands it to the image loader; export writes the active document to one fixed
 * path and then names that file in the setting. The caller's WallpaperDesktop goes with every
 * query and change of the setting, so its kind and runner decide which desktop is used.
 */
#include "desktop/wallpapercmds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktop/wallpaper.h"
#include "document/p_udbuf.h"
#include "files/saveimage.h"
#include "files/saveparams.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/toolsuspension.h"
#include "window/imagewindow.h"

QString WallpaperExportPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/qob/Brimwall.bmp");
}

bool WallpaperSettingReachable(const WallpaperDesktop& desktop) {
  const QString program = WallpaperSettingProgram(desktop.kind);
  // DesktopKind::None gives an empty program name, which ends the check before the search.
  return !program.isEmpty() && !QStandardPaths::findExecutable(program).isEmpty();
}

WallpaperItems WallpaperItemsState(const WallpaperDesktop& desktop) {
  if (!WallpaperSettingReachable(desktop)) return {};
  const QString current = CurrentWallpaper(desktop.kind, desktop.run);
  const QFileInfo file(current);
  // Export needs only the setting, so it stays offered when the wallpaper's file is missing or
  // unreadable.
  return {!current.isEmpty() && file.isFile() && file.isReadable(), true};
}

LoadImageResult ImportWallpaper(Program& program, const WallpaperDesktop& desktop) {
  const QString file = CurrentWallpaper(desktop.kind, desktop.run);
  if (file.isEmpty()) return kImageNotOpened;
  // Lives until the return, so the suspension covers the whole load.
  const ToolSuspension suspended(program.units);
  return LoadImageFile(program, nullptr, file, 0, false);
}

bool ExportWallpaper(Program& program, const WallpaperDesktop& desktop) {
  UDBuffer* document = program.workspace.ActiveBuffer;
  if (!document) return false;
  const ToolSuspension suspended(program.units);
  const QString path = WallpaperExportPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  // The format follows from the name; the depth and options from the document where the
  // format has them.
  rasterkit::GFXSaveParams params;
  // A name without a matching format leaves params at its defaults.
  if (rasterkit::GFXFile* format =
          rasterkit::GFXFile::GetDefaultFormat(QFile::encodeName(path).toStdString()))
    params = PreselectedSaveParams(*format, document->saveParams);
  const SaveOutcome saved = WriteImageFile(program, path, *document, &params, false);
  if (saved.result != kImageSaved) {
    if (!saved.messageKey.isEmpty())
      ShowMessageByKey(saved.messageKey, QStringLiteral("Err"), MessageKind::Warning);
    return false;
  }
  // The setting gets the name the writer reports. If this step fails, the image file has already
  // been written.
  if (!SetWallpaper(desktop.kind, saved.fileName, desktop.run)) {
    ShowMessageByKey(QStringLiteral("CantSetWallpaper"), QStringLiteral("Err"),
                     MessageKind::Warning);
    return false;
  }
  return true;
}
