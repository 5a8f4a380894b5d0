// Windows filter modules in the program: which bridge runs a module and what to tell the
// user when none can, each bridge's Wine prefix made on first use under a progress
// message, and the message for a bridge that failed, with its output kept in a log.
#pragma once

#include <QString>

#include "filters/wine/bridgeclient.h"

struct ModuleInfo;

// The 64-bit and the 32-bit bridge, each with its Wine and its own prefix.
struct WineBridges {
  BridgeSetup win64, win32;
};

// Wine as found, the bridges in the program's folder (ending in '/'), the prefixes in the
// user's cache folder.
WineBridges LocateBridges(const QString& programDir);

// The bridge that runs this Windows module; null for other architectures.
const BridgeSetup* BridgeFor(const ModuleInfo& module, const WineBridges& bridges);

// The message key why this Windows module cannot run here (an architecture without a
// bridge, its Wine or its bridge missing); null when it can.
const char* WindowsModuleRefusal(const ModuleInfo& module, const WineBridges& bridges);

// Makes the prefix when it is not ready, under a progress message the user may cancel.
// False when there is no prefix; a failure (not a cancel) has then been reported.
bool PrepareBridgePrefix(const BridgeSetup& setup);

// The message key for a bridge run that failed beyond the filter's own result; null when
// the filter's result says it all.
const char* BridgeFailureMessage(BridgeFailure failure);

// Reports a failed bridge run: the message of BridgeFailureMessage, and for a bridge that
// stopped, the path of a log holding its last output (in the user's state folder).
void ReportBridgeFailure(BridgeFailure failure, const QString& remarks);

// Where the last failed bridge run's output is kept.
QString BridgeLogPath();
