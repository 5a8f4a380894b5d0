#include "installunits.h"

#include <QStringList>
#include <QtGlobal>

#include "browser/browserinstall.h"
#include "clipboard/clipboardinstall.h"
#include "colours/colourops.h"
#include "colours/coloursinstall.h"
#include "desktop/desktopinstall.h"
#include "dialogs/dialogsinstall.h"
#include "editing/toolsinstall.h"
#include "effects/effecthost.h"
#include "effects/effectsinstall.h"
#include "filecmds/filecmdsinstall.h"
#include "files/filedialogs.h"
#include "files/infofrm.h"
#include "files/loadview.h"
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
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "text/textinstall.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagefrmsnap.h"
#include "window/mainfrm.h"
#include "window/startwindows.h"

namespace {

// The operations without which the program cannot do what its menus offer. Every other key
// is optional: the shell and the units ask Has<Key>() or live with its empty answer (no
// scanner, no filter menu, no colour keys, help files, the effect browser, the zoom ratio
// of 1, the plain load and save views, the recent-files list, an unnamed long operation).
QStringList MissingRequiredOperations(const UnitHub& units) {
  return units
      .Missing<
          // start and shutdown
          op::AskLevel, op::UseProgramHelp, op::CreateSplash, op::InstallLoadProgress,
          op::SetPaletteSize, op::SetPaletteEntry, op::ScanEffectPlugins, op::ScanPhotoshopPlugins,
          op::OpenImageFile, op::SelectDefaultTool, op::SetRecentFilesMaximum, op::ClearRecentFiles,
          op::RemoveDeadRecentFiles, op::CreateColorSel, op::CreateOpenPlus, op::CreateSavePlus,
          op::FreeEffectCategories,
          // file dialogs
          op::RunOpenDialog, op::RunSaveDialog, op::AddRecentSaveFolder, op::AddRecentOpenFolder,
          // tools
          op::SuspendTool, op::ResumeTool, op::SelectPreviousTool, op::ToolPhase, op::ToolMouseDown,
          op::ToolMouseMove, op::ToolMouseUp, op::ToolMouseLeave, op::ToolKeyDown, op::ToolKeyUp,
          op::PaintToolOverlay, op::ToolTakesText, op::ApplyColorToTool,
          // undo
          op::HasUndoStep, op::CloseUndoList, op::RecordUndo, op::MoveUndoFiles, op::FitUndoBudgets,
          // effects
          op::EffectMessage, op::TranslatedEffectNames, op::TranslatedCategoryNames,
          op::OperationRunning, op::CancelOperation,
          // image windows
          op::CreateImageWindow, op::ApplyZoom, op::DockToolbars, op::ForgetMousePosition,
          op::UpdateVisibleArea, op::ZoomSelectionOutline, op::LinkAdjacentWindows, op::FrameMoving,
          op::FrameSizing, op::SavePicture, op::ShowHelp>();
}

// Every command the menus, the function bar and the keys offer has a handler.
QStringList CommandsWithoutHandler(const TMainForm& mainForm) {
  QStringList missing;
  for (int i = 0; i < kCommandCount; ++i)
    if (!mainForm.HasHandler(static_cast<Cmd>(i)))
      missing << QLatin1String(CommandName(static_cast<Cmd>(i)));
  return missing;
}

// A unit that failed to install what the program needs is a fault of the build: checked
// builds stop at once, others say what is missing and go on without it.
void CheckInstalled(const UnitHub& units, const TMainForm& mainForm) {
  QStringList missing = MissingRequiredOperations(units);
  const QStringList commands = CommandsWithoutHandler(mainForm);
  if (!commands.isEmpty()) missing << QStringLiteral("commands ") + commands.join(QLatin1Char(' '));
  if (missing.isEmpty()) return;
  const QByteArray text = missing.join(QStringLiteral(", ")).toUtf8();
#ifdef TESSALINE_CHECKED_SEAMS
  qFatal("Units missing at start: %s", text.constData());
#else
  qWarning("Units missing at start: %s", text.constData());
#endif
}

}  // namespace

void InstallUnits(Program& program, TMainForm& mainForm) {
  InstallStartWindows(program, mainForm);
  InstallUndoHistory(program);
  InstallUndoCommands(program, mainForm);
  program.tools = &InstallTools(program, mainForm);
  InstallImageWindows(program, mainForm);
  InstallWindowSnapping(program);
  InstallOpenCommands(program);
  InstallSaveCommands(program);
  InstallInfoCommand(program);
  InstallClipboard(program, mainForm);
  InstallFileCommands(program, mainForm);
  InstallLimitColors(program, mainForm);
  InstallScanning(program, mainForm);
  InstallFileDialogs(program, &mainForm);
  InstallSaveOptimizer(program, mainForm);
  InstallEffects(program, mainForm);
  InstallBrowser(program, mainForm);
  InstallPhotoshopFilters(program, mainForm);
  InstallPrinting(program, mainForm);
  InstallMailCommand(program, mainForm);
  InstallColours(program, mainForm);
  InstallHelp(program);
  InstallDesktop(program, mainForm);
  InstallGallery(program);
  InstallPreferences(program, mainForm);

  InstallTextTool(program, mainForm);
  CheckInstalled(program.units, mainForm);
}
