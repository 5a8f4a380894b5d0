#include "dialogs/dialogsinstall.h"

#include <QPointer>
#include <memory>

#include "dialogs/openplus.h"
#include "dialogs/saveplus.h"
#include "shell/appglobals.h"
#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallFileDialogs(UnitHub& units) {
  // Each panel's form is made when it is first needed, not at start: its file dialog reads
  // and watches the current folder. The main window owns it until the program ends.
  auto openPlus = std::make_shared<QPointer<TOpenPlus>>();
  auto createOpenPlus = [openPlus]() -> TOpenPlus* {
    *openPlus = new TOpenPlus(MainForm);
    OpenPlus = openPlus->data();
    ApplyLateFormTranslations(OpenPlus->objectName());
    return openPlus->data();
  };
  auto existingOpenPlus = [openPlus, createOpenPlus] {
    return *openPlus ? openPlus->data() : createOpenPlus();
  };
  units.Provide<op::CreateOpenPlus>([createOpenPlus]() -> QWidget* { return createOpenPlus(); });
  units.Provide<op::RunOpenDialog>([existingOpenPlus](op::OpenDialogChoice& choice) {
    return existingOpenPlus()->Execute(choice);
  });
  units.Provide<op::AddRecentOpenFolder>(
      [existingOpenPlus](const QString& path) { existingOpenPlus()->AddRecentFolder(path); });
  auto savePlus = std::make_shared<QPointer<TSavePlus>>();
  auto createSavePlus = [savePlus]() -> TSavePlus* {
    *savePlus = new TSavePlus(MainForm);
    SavePlus = savePlus->data();
    ApplyLateFormTranslations(SavePlus->objectName());
    return savePlus->data();
  };
  auto existingSavePlus = [savePlus, createSavePlus] {
    return *savePlus ? savePlus->data() : createSavePlus();
  };
  units.Provide<op::CreateSavePlus>([createSavePlus]() -> QWidget* { return createSavePlus(); });
  units.Provide<op::RunSaveDialog>([existingSavePlus](op::SaveDialogChoice& choice) {
    return existingSavePlus()->Execute(choice);
  });
  units.Provide<op::AddRecentSaveFolder>(
      [existingSavePlus](const QString& path) { existingSavePlus()->AddRecentFolder(path); });
}
