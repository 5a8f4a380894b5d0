#include "limitnew/limitnewinstall.h"

#include <QObject>
#include <QPointer>

#include "limitnew/limitfrm.h"
#include "shell/program.h"
#include "shell/units.h"
#include "window/mainfrm.h"

namespace {

// The dialog's last choice and place, kept for as long as the main window lives.
class LimitColorsUnit : public QObject {
 public:
  explicit LimitColorsUnit(QObject* owner) : QObject(owner) {}
  LimitColorsChoice choice;
  int32_t LimitFormLeft = -1, LimitFormTop = 0;
};

}  // namespace

void InstallLimitColors(Program& program, TMainForm& form) {
  const QPointer<LimitColorsUnit> unit(new LimitColorsUnit(&form));
  program.units.Command(Cmd::LimitColors1, [unit, &program] {
    if (unit) LimitColors1Click(program, unit->choice, unit->LimitFormLeft, unit->LimitFormTop);
  });
}
