// Wine for the filter bridges: finding wine64 and the 32-bit wine, the environment a
// bridge runs in, and each bridge's own Wine prefix, made on first use.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <functional>

// The wine64 loader on the search path or where Debian installs it; empty when missing.
QString FindWine64();
// The 32-bit wine loader (Debian's wine32:i386) likewise.
QString FindWine32();

// The environment of every Wine process of a bridge: its prefix (a 32-bit one for the
// 32-bit bridge), Wine's errors only, and no offer to download the .NET and HTML engines
// (nobody is there to answer it).
QProcessEnvironment WineEnvironment(const QString& prefix, bool win32);

// The prefix was made completely by an earlier EnsureWinePrefix.
bool WinePrefixReady(const QString& prefix);

// Makes the prefix unless it is ready, one process at a time (a lock file beside it).
// keepWaiting is called while Wine works (every 100 ms): false gives up and stops Wine.
// True when the prefix is ready.
bool EnsureWinePrefix(const QString& wine, const QString& prefix, bool win32,
                      const std::function<bool()>& keepWaiting);
