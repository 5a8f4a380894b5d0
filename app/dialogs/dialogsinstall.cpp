/*
 * Answers the shell's file dialog operations with two panels that are built late. Three handlers
 * share each LatePanel, so running the dialog and adding a recent folder reach the same form.
 * Create builds a form on each call, while Get builds one only when none is held.
 */
#include "dialogs/dialogsinstall.h"

#include <QPointer>
#include <memory>

#include "dialogs/openplus.h"
#include "dialogs/saveplus.h"
#include "files/filedialogs.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// One panel's form, made when it is first needed, not at start: its file dialog reads and
// watches the current folder. The owner keeps it until the program ends.
template <typename Panel>
class LatePanel {
 public:
  LatePanel(Program& program, QWidget* owner) : program_(program), owner_(owner) {}

  Panel* Create() {
    panel_ = new Panel(program_, owner_);
    // The form sets its object name in its constructor, so the name is there to find its
    // translations by.
    ApplyLateFormTranslations(program_.language, panel_->objectName());
    return panel_.data();
  }
  Panel* Get() { return panel_ ? panel_.data() : Create(); }

 private:
  Program& program_;
  QWidget* owner_;
  // Turns null when the owner deletes the form, so Get never returns a dangling pointer.
  QPointer<Panel> panel_;
};

}  // namespace

void InstallFileDialogs(Program& program, QWidget* owner) {
  UnitHub& units = program.units;
  // Each handler holds a copy of the shared pointer, which keeps the LatePanel alive after this
  // function returns.
  auto openPlus = std::make_shared<LatePanel<TOpenPlus>>(program, owner);
  units.Provide<op::CreateOpenPlus>([openPlus]() -> QWidget* { return openPlus->Create(); });
  units.Provide<op::RunOpenDialog>(
      [openPlus](op::OpenDialogChoice& choice) { return openPlus->Get()->Execute(choice); });
  units.Provide<op::AddRecentOpenFolder>(
      [openPlus](const QString& path) { openPlus->Get()->AddRecentFolder(path); });
  auto savePlus = std::make_shared<LatePanel<TSavePlus>>(program, owner);
  units.Provide<op::CreateSavePlus>([savePlus]() -> QWidget* { return savePlus->Create(); });
  units.Provide<op::RunSaveDialog>(
      [savePlus](op::SaveDialogChoice& choice) { return savePlus->Get()->Execute(choice); });
  units.Provide<op::AddRecentSaveFolder>(
      [savePlus](const QString& path) { savePlus->Get()->AddRecentFolder(path); });
}
