// The program's entry: refuses displays with too few colours, fixes the program folder,
// makes the program's state, installs the units into the shell, creates the windows that live for
// the whole run and starts the editor.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdlib>
#include <exception>

#include "colours/colourops.h"
#include "desktop/programicon.h"
#include "dialogs/dialogsinstall.h"
#include "installunits.h"
#include "shell/fontconfigpreload.h"
#include "shell/program.h"
#include "shell/programtitle.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

int main(int argc, char* argv[]) {
  // The menu bar is part of the main window, whose width follows it; exported to a desktop
  // panel it would also cost a session bus query before the window could show.
  QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  FontConfigPreload fontConfig;
  QApplication app(argc, argv);
  fontConfig.Finish();
  if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->depth() < 15) {
    QMessageBox::warning(nullptr, QString::fromLatin1(kProgramTitle),
                         QStringLiteral("First switch to HiColor or True Color display mode"));
    return 0;
  }
  try {
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
    QApplication::setWindowIcon(ProgramIcon());
    Program program;
    program.programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    TMainForm mainForm(program);
    InstallUnits(program, mainForm);
    program.units.Call<op::CreateColorSel>();
    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    mainForm.StartUp(files);
    QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kProgramTitle),
                          QString::fromLocal8Bit(error.what()));
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
