#include "gallery/galleryinstall.h"

#include <QWidget>

#include "gallery/createhtmlfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallGallery(UnitHub& units) {
  units.Provide<op::CreateHtmlGallery>([](QWidget* browser, const QString& folder, int) {
    TCreateHTMLForm form(folder, browser);
    form.exec();
    if (browser) {
      browser->raise();
      browser->activateWindow();
    }
  });
}
