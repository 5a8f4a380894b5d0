/*
 * Binds to the hub that Units() returns at the time of the call; the stored handlers refer to
 * mainForm, which must outlive their last use.
 */
#include "shell/startwindows.h"

#include "shell/aboutfrm.h"
#include "shell/levelfrm.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallStartWindows(TMainForm& mainForm) {
  Units().Provide<op::AskLevel>(AskLevel);
  Units().Provide<op::CreateSplash>(
      [&mainForm]() -> QWidget* { return new TAboutPanel(&mainForm, true); });
  Units().Command(Cmd::About1, [&mainForm] {
    auto* panel = new TAboutPanel(&mainForm, false);
    panel->show();
    panel->activateWindow();
  });
}
