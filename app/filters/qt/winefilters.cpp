// Windows modules: refusals, the prefixes, failure messages and the failure log.
#include "filters/qt/winefilters.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>

#include "filters/modulereader.h"
#include "filters/wine/wineprefix.h"
#include "shell/lang.h"

namespace {

// Gives each kind of Windows module its own Wine, bridge program and prefix, and turns whatever
// goes wrong into a message key or a message box. LocateBridges fills in the paths, and
// WindowsModuleRefusal chooses a setup through BridgeFor and checks its files. PrepareBridgePrefix
// then makes the prefix if needed, and ReportBridgeFailure deals with a run that failed.
QString CacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/qob");
}

}  // namespace

WineBridges LocateBridges(const QString& programDir) {
  WineBridges bridges;
  bridges.win64.wine = FindWine64();
  bridges.win64.bridge = programDir + QStringLiteral("qob-8bf-bridge.exe");
  bridges.win64.prefix = CacheFolder() + QStringLiteral("/wine");
  bridges.win32.wine = FindWine32();
  bridges.win32.bridge = programDir + QStringLiteral("qob-8bf-bridge32.exe");
  bridges.win32.prefix = CacheFolder() + QStringLiteral("/wine32");
  bridges.win32.win32 = true;
  return bridges;
}

// Format and architecture must both match. The result points into bridges, so it is valid only as
// long as that object lives.
const BridgeSetup* BridgeFor(const ModuleInfo& module, const WineBridges& bridges) {
  if (module.format == ModuleFormat::PE32Plus && module.arch == ModuleArch::X86_64)
    return &bridges.win64;
  if (module.format == ModuleFormat::PE32 && module.arch == ModuleArch::X86) return &bridges.win32;
  return nullptr;
}

const char* WindowsModuleRefusal(const ModuleInfo& module, const WineBridges& bridges) {
  const BridgeSetup* setup = BridgeFor(module, bridges);
  if (!setup) return "AdobeRun";
  // Tells the setups apart by address, so the answer does not depend on the win32 flag being set
  // in them.
  const bool win32 = setup == &bridges.win32;
  // Wine is checked before the bridge, so when both are missing the user hears about Wine.
  if (setup->wine.isEmpty() || !QFileInfo(setup->wine).isExecutable())
    return win32 ? "AdobeWin32" : "AdobeWin";
  if (!QFileInfo(setup->bridge).isFile()) return win32 ? "AdobeBridge32" : "AdobeBridge";
  return nullptr;
}

bool PrepareBridgePrefix(const BridgeSetup& setup) {
  if (WinePrefixReady(setup.prefix)) return true;
  QProgressDialog progress(Translate(QStringLiteral("AdobeWinePrep")),
                           Translate(QStringLiteral("Cancel")), 0, 0);
  progress.setWindowModality(Qt::ApplicationModal);
  // With no minimum duration the dialog appears at once instead of after Qt's usual delay; its 0
  // to 0 range shows a busy bar.
  progress.setMinimumDuration(0);
  progress.setValue(0);
  // The callback handles pending events, without which a click on Cancel would not arrive, and
  // returns false to stop the preparation.
  const bool ready = EnsureWinePrefix(setup.wine, setup.prefix, setup.win32, [&progress] {
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
  });
  // Must be read before reset(), which clears the cancelled state.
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
    case BridgeFailure::NoDisplay:
      return "AdobeNoDisplay";
    default:
      return "AdobeCrash";
  }
}

QString BridgeLogPath() {
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  // A relative value counts as unset, as the XDG rules ask; the log then goes below
  // ~/.local/state.
  if (state.isEmpty() || QDir::isRelativePath(state))
    state = QDir::homePath() + QStringLiteral("/.local/state");
  return state + QStringLiteral("/qob/filter-bridge.log");
}

void ReportBridgeFailure(BridgeFailure failure, const QString& remarks) {
  const char* key = BridgeFailureMessage(failure);
  if (!key) return;
  QString text = Translate(QString::fromLatin1(key));
  // Only these failures get a log; the others show just their message.
  const bool stopped = failure == BridgeFailure::Crashed || failure == BridgeFailure::Raised ||
                       failure == BridgeFailure::NotStarted;
  if (stopped) {
    const QString path = BridgeLogPath();
    // QSaveFile replaces the old log only on commit, so a failed write keeps the earlier one.
    QSaveFile log(path);
    if (QDir().mkpath(QFileInfo(path).absolutePath()) && log.open(QIODevice::WriteOnly)) {
      log.write(QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n");
      log.write(remarks.toLocal8Bit() + "\n");
      // The path is named only once the log is really there; the message appears either way.
      if (log.commit())
        text += QStringLiteral("\n\n") + Translate(QStringLiteral("AdobeLog")).arg(path);
    }
  }
  ShowMessageText(text, Translate(QStringLiteral("Err")), MessageKind::Warning);
}
