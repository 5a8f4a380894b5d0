// Runs a filter of a Windows module in a bridge program under Wine, with the same
// request, callbacks and results as the in-process host. The image travels through a
// private shared file, the messages through the bridge's standard input and output; a
// bridge that crashes, hangs or talks nonsense is stopped without touching the copy.
#pragma once

#include <QString>

#include "filters/filterhost.h"

struct BridgeSetup {
  QString wine;    // the Wine loader for the bridge's architecture
  QString bridge;  // qob-8bf-bridge.exe or qob-8bf-bridge32.exe
  QString prefix;  // a ready Wine prefix
  // The bridge must greet within this time after it started.
  int startMs = 60000;
  // After the user's Cancel the run must end within this time.
  int cancelGraceMs = 5000;
  bool win32 = false;  // a 32-bit bridge, whose prefix is a 32-bit one
};

enum class BridgeFailure {
  None,
  NoSharedFile,  // no room for the shared image file
  NotStarted,    // the bridge did not start or did not greet in time
  Unreachable,   // the bridge could not open the shared file (Wine's drive Z: missing)
  Crashed,       // the bridge ended without a result, sent what is not a message, or cut
                 // the shared file short
  NoDisplay,     // the filter wanted a window and Wine has no display to show it on
  Unresponsive,  // stopped after it ignored the user's Cancel
  Raised,        // the filter raised an exception inside the bridge
};

// As RunPlugInFilter, for a copy that starts as the image (as the program's run command
// prepares it); the copy is written only when the filter is done, and then whole. Why a run failed
// beyond the filter's own result in *failure. Once the bridge has started, the callbacks'
// abort is also asked while the filter works without polling, so that the user can always
// stop it. The last lines of the bridge's and Wine's error output in *remarks.
int RunBridgedFilter(const FilterRunRequest& request, const HostCallbacks& callbacks,
                     const BridgeSetup& setup, FilterUnrunnable* unrunnable = nullptr,
                     BridgeFailure* failure = nullptr, QString* remarks = nullptr);
