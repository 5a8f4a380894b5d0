// Windows modules: refusals, the prefix and failure messages.
#include "filters/qt/winefilters.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include "filters/modulereader.h"
#include "filters/wine/wineprefix.h"
#include "shell/lang.h"
#include "shell/programdir.h"

BridgeSetup LocateBridge() {
  BridgeSetup setup;
  setup.wine = FindWine64();
  setup.bridge = ProgramDir + QStringLiteral("qob-8bf-bridge.exe");
  setup.prefix = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                 QStringLiteral("/qob/wine");
  return setup;
}

const char* WindowsModuleRefusal(const ModuleInfo& module, const BridgeSetup& setup) {
  if (module.format == ModuleFormat::PE32) return "AdobeWin32";
  if (module.format != ModuleFormat::PE32Plus || module.arch != ModuleArch::X86_64)
    return "AdobeRun";
  if (setup.wine.isEmpty() || !QFileInfo(setup.wine).isExecutable()) return "AdobeWin";
  if (!QFileInfo(setup.bridge).isFile()) return "AdobeBridge";
  return nullptr;
}

bool PrepareBridgePrefix(const BridgeSetup& setup) {
  if (WinePrefixReady(setup.prefix)) return true;
  QProgressDialog progress(Translate(QStringLiteral("AdobeWinePrep")),
                           Translate(QStringLiteral("Cancel")), 0, 0);
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  const bool ready = EnsureWinePrefix(setup.wine, setup.prefix, [&progress] {
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  const bool cancelled = progress.wasCanceled();
  progress.reset();
  if (!ready && !cancelled)
    ShowMessageByKey(QStringLiteral("AdobeWineFail"), QStringLiteral("Err"), MessageKind::Warning);
  return ready;
}

const char* BridgeFailureMessage(BridgeFailure failure) {
  switch (failure) {
    case BridgeFailure::None:
    case BridgeFailure::Unresponsive:  // stopped at the user's Cancel: nothing to report
      return nullptr;
    case BridgeFailure::NoSharedFile:
      return "NoMem";
    case BridgeFailure::NotStarted:
    case BridgeFailure::Unreachable:
      return "AdobeWineFail";
    default:
      return "AdobeCrash";
  }
}
