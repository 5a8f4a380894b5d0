// The filters' one meeting point with the shell.
#include "filters/qt/filtersinstall.h"

#include <QMenuBar>
#include <QStandardPaths>
#include <QTimer>

#include "filters/qt/filterfeedback.h"
#include "filters/qt/filterrun.h"
#include "filters/qt/photoshopfilters.h"
#include "shell/appglobals.h"
#include "shell/mainfrm.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

PhotoshopFilters& InstallPhotoshopFilters(TMainForm& form, ProgressProtocol& progress) {
  auto* filters = new PhotoshopFilters(form.Image1, &form);
  filters->onRun = [filters, &progress](int index) {
    ProgressFeedback feedback(progress);
    RunPhotoshopFilter(filters->Descs(), index, feedback);
  };
  auto scan = [filters, &form] {
    FilterScanSettings settings;
    settings.useAdobe = Prefs().UseAdobe;
    settings.folder = Prefs().AdobeLoc;
    settings.cacheFile = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                         QStringLiteral("/qob/adobe.cch");
    settings.workAreaHeight = WorkArea.height();
    const QList<QAction*> items = form.menuBar()->actions();
    settings.menuItemHeight =
        items.isEmpty() ? 0 : form.menuBar()->actionGeometry(items.first()).height();
    filters->ScanPhotoshopPlugins(settings);
  };
  Units().Provide<op::ScanPhotoshopPlugins>([filters, &form, scan] {
    // At start the main window is not shown yet: reading new modules must not hold back
    // its first paint, so the scan waits for the event loop.
    if (form.isVisible())
      scan();
    else
      QTimer::singleShot(0, filters, scan);
  });
  Units().Provide<op::PhotoshopFilterMenu>([filters] { return filters->AdobeMenu(); });
  Units().Provide<op::FailedFilterFiles>([filters] { return filters->FailedFilterFiles(); });
  return *filters;
}
