/*
 * Registers the handler that runs the gallery dialog, blocking until it closes; the handler keeps
 * a reference to program, which must therefore outlive it.
 */
#include "gallery/galleryinstall.h"

#include <QWidget>

#include "gallery/createhtmlfrm.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallGallery(Program& program) {
  program.units.Provide<op::CreateHtmlGallery>(
      [&program](QWidget* browser, const QString& folder, int) {
        TCreateHTMLForm form(program, folder, browser);
        form.exec();
        if (browser) {
          browser->raise();
          browser->activateWindow();
        }
      });
}
