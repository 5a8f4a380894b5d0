#include "dialogs/dialogsinstall.h"

#include <QPointer>
#include <memory>

#include "dialogs/openplus.h"
#include "dialogs/saveplus.h"
#include "shell/appglobals.h"
#include "shell/mainfrm.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallFileDialogs(Program& program) {
  UnitHub& units = program.units;
  // The main window owns the panel's form, which lives until the program ends.
  auto openPlus = std::make_shared<QPointer<TOpenPlus>>();
  units.Provide<op::CreateOpenPlus>([openPlus, &program]() -> QWidget* {
    *openPlus = new TOpenPlus(program, MainForm);
    return openPlus->data();
  });
  units.Provide<op::RunOpenDialog>([openPlus](op::OpenDialogChoice& choice) {
    return *openPlus && (*openPlus)->Execute(choice);
  });
  units.Provide<op::AddRecentOpenFolder>([openPlus](const QString& path) {
    if (*openPlus) (*openPlus)->AddRecentFolder(path);
  });
  auto savePlus = std::make_shared<QPointer<TSavePlus>>();
  units.Provide<op::CreateSavePlus>([savePlus, &program]() -> QWidget* {
    *savePlus = new TSavePlus(program, MainForm);
    return savePlus->data();
  });
  units.Provide<op::RunSaveDialog>([savePlus](op::SaveDialogChoice& choice) {
    return *savePlus && (*savePlus)->Execute(choice);
  });
  units.Provide<op::AddRecentSaveFolder>([savePlus](const QString& path) {
    if (*savePlus) (*savePlus)->AddRecentFolder(path);
  });
}
