#include "browser/browserinstall.h"

#include <QObject>

#include "browser/browsefrm.h"
#include "effects/effecthost.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// Owns what the browser keeps for the run.
class BrowserUnit : public QObject {
 public:
  BrowserUnit(TMainForm& form, EffectHost& effects)
      : QObject(&form), form_(form), effects_(effects) {}

  void BrowseImages() {
    TBrowseForm browser(TBrowseForm::kImageBrowser, 0, state_, nullptr, nullptr, &form_);
    browser.exec();
  }

  void BrowseEffects(intptr_t categoryItem) {
    int chosen = -1;
    {
      TBrowseForm browser(TBrowseForm::kEffectBrowser, categoryItem, state_, &effects_,
                          form_.Image1, &form_);
      if (browser.exec() == QDialog::Accepted) chosen = browser.ChosenEffect();
    }
    // The chosen effect starts with its dialog once the browser is gone.
    if (chosen >= 0) effects_.EffectMenuClick(chosen);
  }

 private:
  TMainForm& form_;
  EffectHost& effects_;
  BrowserState state_;
};

}  // namespace

void InstallBrowser(UnitHub& units, TMainForm& form, EffectHost& effects) {
  auto* unit = new BrowserUnit(form, effects);
  units.Command(Cmd::Browse1, [unit] { unit->BrowseImages(); });
  units.Provide<op::EffectBrowse>([unit](intptr_t item) { unit->BrowseEffects(item); });
  QObject::connect(unit, &QObject::destroyed, [&units] { units.Withdraw<op::EffectBrowse>(); });
}
