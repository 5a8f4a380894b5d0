#include "browser/browserinstall.h"

#include <QObject>

#include "browser/browsefrm.h"
#include "effects/effecthost.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

namespace {

// Owns what the browser keeps for the run.
class BrowserUnit : public QObject {
 public:
  BrowserUnit(Program& program, TMainForm& form)
      : QObject(&form), program_(program), form_(form), effects_(*program.effects) {}

  void BrowseImages() {
    TBrowseForm browser(program_, TBrowseForm::kImageBrowser, 0, state_, nullptr, nullptr, &form_);
    browser.exec();
  }

  void BrowseEffects(intptr_t categoryItem) {
    int chosen = -1;
    {
      TBrowseForm browser(program_, TBrowseForm::kEffectBrowser, categoryItem, state_, &effects_,
                          form_.Image1, &form_);
      if (browser.exec() == QDialog::Accepted) chosen = browser.ChosenEffect();
    }
    // The chosen effect starts with its dialog once the browser is gone.
    if (chosen >= 0) effects_.EffectMenuClick(chosen);
  }

 private:
  Program& program_;
  TMainForm& form_;
  EffectHost& effects_;
  BrowserState state_;
};

}  // namespace

void InstallBrowser(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  auto* unit = new BrowserUnit(program, form);
  units.Command(Cmd::Browse1, [unit] { unit->BrowseImages(); });
  units.Provide<op::EffectBrowse>([unit](intptr_t item) { unit->BrowseEffects(item); });
  QObject::connect(unit, &QObject::destroyed, [&units] { units.Withdraw<op::EffectBrowse>(); });
}
