#include "scan/scaninstall.h"

#include <QObject>
#include <QPointer>

#include "scan/scancmds.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

namespace {

// The scanner state for as long as the main window lives; the library ends with it.
class ScanUnit : public QObject {
 public:
  explicit ScanUnit(TMainForm& form) : QObject(&form) {}
  ScanState state;
};

}  // namespace

void InstallScanning(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  const QPointer<ScanUnit> unit(new ScanUnit(form));
  units.Provide<op::TwainAvailable>([unit] { return unit && TwainNotRuledOut(unit->state); });
  units.Command(Cmd::SelectSource1, [unit, &program, &form] {
    if (unit) SelectSource1Click(program, form, unit->state);
  });
  units.Command(Cmd::Acquire1, [unit, &program, &form] {
    if (unit) Acquire1Click(program, form, unit->state);
  });
}
