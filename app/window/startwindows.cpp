/*
 * Hooks handlers into the program's unit hub that open small windows on request; they capture
 * program and mainForm by reference, so both must outlive the hub's use of them.
 */
#include "window/startwindows.h"

#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/aboutfrm.h"
#include "window/levelfrm.h"
#include "window/mainfrm.h"

void InstallStartWindows(Program& program, TMainForm& mainForm) {
  program.units.Provide<op::AskLevel>([&program] { AskLevel(program); });
  program.units.Provide<op::CreateSplash>(
      [&mainForm]() -> QWidget* { return new TAboutPanel(&mainForm, true); });
  program.units.Command(Cmd::About1, [&mainForm] {
    auto* panel = new TAboutPanel(&mainForm, false);
    panel->show();
    panel->activateWindow();
  });
}
