// Runs a filter of a 64-bit Windows module in the bridge program under Wine, with the same
// request, callbacks and results as the in-process host. The image travels through a
// private shared file, the messages through the bridge's standard input and output; a
// bridge that crashes, hangs or talks nonsense is stopped without touching the copy.
#pragma once

#include <QString>

#include "filters/filterhost.h"

struct BridgeSetup {
  QString wine;    // the wine64 loader
  QString bridge;  // qob-8bf-bridge.exe
  QString prefix;  // a ready Wine prefix
  // The bridge must greet within this time after it started.
  int startMs = 60000;
  // After the user's Cancel the run must end within this time.
  int cancelGraceMs = 5000;
};

enum class BridgeFailure {
  None,
  NoSharedFile,  // no room for the shared image file
  NotStarted,    // the bridge did not start or did not greet in time
  Unreachable,   // the bridge could not open the shared file (Wine's drive Z: missing)
  Crashed,       // the bridge ended without a result, or sent what is not a message
  Unresponsive,  // stopped after it ignored the user's Cancel
  Raised,        // the filter raised an exception inside the bridge
};

// As RunPlugInFilter, for a copy that starts as the image (as the program's run command
// prepares it); the copy is written only when the filter is done, and then whole. Why a run failed
// beyond the filter's own result in *failure. Once the bridge has started, the callbacks'
// abort is also asked while the filter works without polling, so that the user can always
// stop it.
int RunBridgedFilter(const FilterRunRequest& request, const HostCallbacks& callbacks,
                     const BridgeSetup& setup, FilterUnrunnable* unrunnable = nullptr,
                     BridgeFailure* failure = nullptr);
