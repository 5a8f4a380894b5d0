// The program's entry: refuses displays with too few colours, fixes the program folder,
// installs the units into the shell, creates the windows that live for the whole run and
// starts the editor. The only file that names the units.
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <cstdlib>
#include <exception>

#include "browser/browserinstall.h"
#include "clipboard/clipboardinstall.h"
#include "colours/coloursinstall.h"
#include "desktop/desktopinstall.h"
#include "desktop/programicon.h"
#include "editing/toolsinstall.h"
#include "editing/undocmds.h"
#include "editing/undofrm.h"
#include "dialogs/dialogsinstall.h"
#include "effects/effecthost.h"
#include "effects/effectsinstall.h"
#include "filecmds/filecmdsinstall.h"
#include "files/infofrm.h"
#include "files/opencmds.h"
#include "files/saveinstall.h"
#include "filters/qt/filtersinstall.h"
#include "gallery/galleryinstall.h"
#include "help/helpinstall.h"
#include "limitnew/limitnewinstall.h"
#include "mail/sendimagefrm.h"
#include "prefs/prefsinstall.h"
#include "print/printinstall.h"
#include "saveoptim/saveoptiminstall.h"
#include "scan/scaninstall.h"
#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/imagefrmsnap.h"
#include "shell/mainfrm.h"
#include "shell/programdir.h"
#include "shell/startwindows.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "text/textinstall.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (QGuiApplication::primaryScreen() && QGuiApplication::primaryScreen()->depth() < 15) {
    QMessageBox::warning(nullptr, QString::fromLatin1(kProgramTitle),
                         QStringLiteral("First switch to HiColor or True Color display mode"));
    return 0;
  }
  ProgramDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  try {
    QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kProgramTitle));
    QApplication::setWindowIcon(ProgramIcon());
    TMainForm mainForm;
    InstallStartWindows(mainForm);
    InstallUndoHistory();
    InstallUndoCommands(mainForm);
    ToolSwitch& tools = InstallTools(Units(), mainForm);
    InstallImageWindows();
    InstallWindowSnapping();
    InstallOpenCommands();
    InstallSaveCommands();
    InstallInfoCommand();
    InstallClipboard(mainForm);
    InstallFileCommands(Units(), mainForm);
    InstallLimitColors(Units(), mainForm);
    InstallScanning(Units(), mainForm);
    InstallFileDialogs(Units());
    InstallSaveOptimizer(Units(), mainForm);
    EffectHost& effects = InstallEffects(Units(), mainForm, tools);
    InstallBrowser(Units(), mainForm, effects);
    InstallPhotoshopFilters(mainForm, effects.progress);
    InstallPrinting(mainForm);
    InstallMailCommand(mainForm);
    InstallColours(Units(), mainForm);
    InstallHelp(Units());
    InstallDesktop(Units(), mainForm);
    InstallGallery(Units());
    InstallPreferences(Units(), mainForm);

    InstallTextTool(Units(), mainForm, tools);
    ColorSel = Units().Call<op::CreateColorSel>();
    OpenPlus = Units().Call<op::CreateOpenPlus>();
    SavePlus = Units().Call<op::CreateSavePlus>();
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
