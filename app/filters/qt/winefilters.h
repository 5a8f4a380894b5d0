// Windows filter modules in the program: whether one can run here and what to tell the
// user when not, the bridge's Wine prefix made on first use under a progress message, and
// the message for a bridge that failed.
#pragma once

#include "filters/wine/bridgeclient.h"

struct ModuleInfo;

// wine64 as found, the bridge beside the program, the prefix in the user's cache folder.
BridgeSetup LocateBridge();

// The message key why this Windows module cannot run here (a 32-bit module, wine64 or the
// bridge missing); null when it can.
const char* WindowsModuleRefusal(const ModuleInfo& module, const BridgeSetup& setup);

// Makes the prefix when it is not ready, under a progress message the user may cancel.
// False when there is no prefix; a failure (not a cancel) has then been reported.
bool PrepareBridgePrefix(const BridgeSetup& setup);

// The message key for a bridge run that failed beyond the filter's own result; null when
// the filter's result says it all.
const char* BridgeFailureMessage(BridgeFailure failure);
