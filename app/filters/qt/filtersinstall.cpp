// The filters' one meeting point with the shell.
#include "filters/qt/filtersinstall.h"

#include <QMenuBar>
#include <QStandardPaths>

#include "filters/qt/filterfeedback.h"
#include "filters/qt/filterrun.h"
#include "filters/qt/photoshopfilters.h"
#include "shell/appglobals.h"
#include "shell/mainfrm.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

PhotoshopFilters& InstallPhotoshopFilters(TMainForm& form) {
  auto* filters = new PhotoshopFilters(form.Image1, &form);
  filters->onRun = [filters](int index) {
    ImageWindowFeedback feedback;
    RunPhotoshopFilter(filters->Descs(), index, feedback);
  };
  Units().Provide<op::ScanPhotoshopPlugins>([filters, &form] {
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
  });
  Units().Provide<op::PhotoshopFilterMenu>([filters] { return filters->AdobeMenu(); });
  Units().Provide<op::FailedFilterFiles>([filters] { return filters->FailedFilterFiles(); });
  return *filters;
}
