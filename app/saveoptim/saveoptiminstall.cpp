/*
 * Offers the optimizer as an operation that runs the dialog modally on the active image and hands
 * back the accepted settings, leaving the caller's choice untouched otherwise.
 */
#include "saveoptim/saveoptiminstall.h"

#include <QObject>
#include <QPointer>

#include "saveoptim/saveoptimfrm.h"
#include "shell/program.h"
#include "saveoptim/saveoptimops.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"

namespace {

class SaveOptimUnit : public QObject {
 public:
  explicit SaveOptimUnit(QObject& owner) : QObject(&owner) {}
  SaveOptimMemory memory;
};

}  // namespace

void InstallSaveOptimizer(Program& program, QObject& owner) {
  // The pointer turns null when the owner deletes the unit, so a later call returns false instead
  // of using its memory.
  const QPointer<SaveOptimUnit> unit(new SaveOptimUnit(owner));
  program.units.Provide<op::RunSaveOptimizer>(
      [unit, &program](QWidget* parent, op::SaveOptimChoice& choice) {
        UDBuffer* image = program.workspace.ActiveBuffer;
        if (!unit || !image || image->Empty()) return false;
        TSaveOptimForm form(program, parent, *image, unit->memory);
        if (form.exec() != QDialog::Accepted) return false;
        choice = form.Result();
        return true;
      });
}
