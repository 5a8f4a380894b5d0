/*
 * Registers the association operations and wallpaper commands with the program's units, and keeps
 * the two wallpaper menu items enabled or disabled to match the desktop. The desktop is detected
 * once here, and the handlers carry copies of the result.
 */
#include "desktop/desktopinstall.h"

#include <QAction>
#include <QMenu>

#include "desktop/associations.h"
#include "desktop/wallpapercmds.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

void InstallDesktop(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  units.Provide<op::IsAssociated>(IsAssociated);
  // The handler holds program by reference, so program must outlive it. The folder is joined
  // without a separator and has to end with one.
  units.Provide<op::AssociateExtension>([&program](const QString& ext) {
    AssociateExtension(ext, program.programDir + QStringLiteral("qob"));
  });
  units.Provide<op::RestoreAssociation>(RestoreAssociation);

  const WallpaperDesktop desktop{DetectDesktop(), RunProgram};
  units.Command(Cmd::WallpaperImport1, [desktop, &program] { ImportWallpaper(program, desktop); });
  units.Command(Cmd::WallpaperExport1, [desktop, &program] { ExportWallpaper(program, desktop); });
  const auto showState = [&form](const WallpaperItems& items) {
    if (QAction* import = form.Command(Cmd::WallpaperImport1))
      import->setEnabled(items.importEnabled);
    if (QAction* exporting = form.Command(Cmd::WallpaperExport1))
      exporting->setEnabled(items.exportEnabled);
  };
  // The wallpaper is read when the menu opens; until then only the desktop counts.
  showState({false, WallpaperSettingReachable(desktop)});
  // With form as context, the connection ends when the form is destroyed.
  QObject::connect(form.Desktop1, &QMenu::aboutToShow, &form,
                   [showState, desktop] { showState(WallpaperItemsState(desktop)); });
}
