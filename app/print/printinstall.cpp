#include "print/printinstall.h"

#include "print/printcommands.h"
#include "shell/units.h"

void InstallPrinting(QWidget& mainForm) {
  auto* commands = new PrintCommands(mainForm);  // the main window owns it
  Units().Command(QStringLiteral("Print1"), [commands] { commands->Print1Click(); });
  Units().Command(QStringLiteral("PrinterSetup1"), [commands] { commands->PrinterSetup1Click(); });
  Units().Command(QStringLiteral("Preview1"), [commands] { commands->Preview1Click(); });
}
