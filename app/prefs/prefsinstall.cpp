/*
 * Connects the preferences command to its handler and keeps the dialog's remembered place between
 * openings.
 */
#include "prefs/prefsinstall.h"

#include <QObject>
#include <QPointer>

#include "prefs/prefsfrm.h"
#include "prefs/prefsmenu.h"
#include "shell/program.h"
#include "shell/units.h"
#include "window/mainfrm.h"

namespace {

class PreferencesUnit : public QObject {
 public:
  explicit PreferencesUnit(QObject* owner) : QObject(owner) {}
  PrefsPlace place;
};

}  // namespace

void InstallPreferences(Program& program, TMainForm& form) {
  // The form owns the unit, so this pointer turns null with it and the command then does nothing.
  const QPointer<PreferencesUnit> unit(new PreferencesUnit(&form));
  program.units.Command(Cmd::PrefsMenu, [unit, &program, &form] {
    if (unit) PrefsMenuClick(program, form, unit->place);
  });
}
