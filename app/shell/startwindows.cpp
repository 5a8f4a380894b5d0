#include "shell/startwindows.h"

#include "shell/aboutfrm.h"
#include "shell/levelfrm.h"
#include "shell/mainfrm.h"
#include "shell/unitseams.h"

void InstallStartWindows(TMainForm& mainForm) {
  Seams.askLevel = AskLevel;
  Seams.createSplash = [&mainForm]() -> QWidget* { return new TAboutPanel(&mainForm, true); };
  mainForm.InstallCommand(QStringLiteral("About1"), [&mainForm] {
    auto* panel = new TAboutPanel(&mainForm, false);
    panel->show();
    panel->activateWindow();
  });
}
