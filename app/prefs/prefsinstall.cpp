#include "prefs/prefsinstall.h"

#include <QObject>
#include <QPointer>

#include "prefs/prefsfrm.h"
#include "prefs/prefsmenu.h"
#include "shell/mainfrm.h"
#include "shell/units.h"

namespace {

class PreferencesUnit : public QObject {
 public:
  explicit PreferencesUnit(QObject* owner) : QObject(owner) {}
  PrefsPlace place;
};

}  // namespace

void InstallPreferences(UnitHub& units, TMainForm& form) {
  const QPointer<PreferencesUnit> unit(new PreferencesUnit(&form));
  units.Command(Cmd::PrefsMenu, [unit, &form] {
    if (unit) PrefsMenuClick(form, unit->place);
  });
}
