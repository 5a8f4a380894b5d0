// The filters' one meeting point with the shell.
#include "filters/qt/filtersinstall.h"

#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

#include "effects/effecthost.h"
#include "filters/qt/filterfeedback.h"
#include "filters/qt/filterrun.h"
#include "filters/qt/photoshopfilters.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

// Creates the filters object as a child of the main window and connects it to the rest of the
// program. Choosing a menu item reaches onRun, which runs the filter with a new ProgressFeedback
// and newly located bridges. The unit operations provided here start a scan and give out the menu
// and the failed files. program.effects must already be set, since its progress is bound here.
PhotoshopFilters& InstallPhotoshopFilters(Program& program, TMainForm& form) {
  auto* filters = new PhotoshopFilters(form.Image1, &form);
  ProgressProtocol& progress = program.effects->progress;
  filters->onRun = [filters, &program, &progress](int index) {
    ProgressFeedback feedback(progress, program.workspace);
    RunPhotoshopFilter(program, filters->Descs(), index, feedback,
                       LocateBridges(program.programDir));
  };
  auto scan = [filters, &form, &program] {
    FilterScanSettings settings;
    settings.useAdobe = program.settings.UseAdobe;
    settings.folder = program.settings.AdobeLoc;
    settings.cacheFile = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/qob/adobe.cch");
    settings.workAreaHeight = program.workspace.WorkArea.height();
    const QList<QAction*> items = form.menuBar()->actions();
    // The first menu bar entry serves as the measure of an item's height; 0 makes StartsMenuColumn
    // return false.
    settings.menuItemHeight =
        items.isEmpty() ? 0 : form.menuBar()->actionGeometry(items.first()).height();
    filters->ScanPhotoshopPlugins(settings);
  };
  // scan is captured by value because the handler can be called after this function returns. With
  // filters as the timer's context, a pending scan is dropped if that object is destroyed first.
  program.units.Provide<op::ScanPhotoshopPlugins>([filters, &form, scan] {
    // At start the main window is not shown yet: reading new modules must not hold back
    // its first paint, so the scan waits for the event loop.
    if (form.isVisible())
      scan();
    else
      QTimer::singleShot(0, filters, scan);
  });
  program.units.Provide<op::PhotoshopFilterMenu>([filters] { return filters->AdobeMenu(); });
  program.units.Provide<op::FailedFilterFiles>([filters] { return filters->FailedFilterFiles(); });
  return *filters;
}
