// The program's entry: refuses displays with too few colours, fixes the program folder,
// creates the windows that live for the whole run and starts the editor.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <exception>

#include "editing/undocmds.h"
#include "files/infofrm.h"
#include "files/opencmds.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/mainfrm.h"
#include "shell/programdir.h"
#include "shell/startwindows.h"
#include "shell/unitseams.h"

namespace {

// An empty function means that the unit was not installed; calling it would throw, so the window's
// global becomes null instead.
QWidget* CreateIfInstalled(const std::function<QWidget*()>& create) { return create ? create() : nullptr; }

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Asked only after the QApplication exists, since there are no screens before; without a primary
  // screen the check is skipped.
  if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->depth() < 15) {
    QMessageBox::warning(nullptr, QString::fromLatin1(kProgramTitle),
                         QStringLiteral("First switch to HiColor or True Color display mode"));
    return 0;
  }
  // The slash is part of the value: LanguageFilePath joins folder and file name as they are.
  ProgramDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  try {
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
    // Declared after app and inside the try block, so it is destroyed first: widgets must not
    // outlive the QApplication.
    TMainForm mainForm;
    InstallStartWindows(mainForm);
    InstallUndoCommands(mainForm);
    InstallImageWindows();
    InstallOpenCommands();
    InstallInfoCommand();
    ColorSel = CreateIfInstalled(Seams.createColorSel);
    OpenPlus = CreateIfInstalled(Seams.createOpenPlus);
    SavePlus = CreateIfInstalled(Seams.createSavePlus);
    // The first argument is the program itself; the rest go to StartUp as files.
    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    mainForm.StartUp(files);
    QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, QString::fromLatin1(kProgramTitle), QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
