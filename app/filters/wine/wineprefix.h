// Wine for the filter bridge: finding wine64, the environment the bridge runs in, and the
// bridge's own Wine prefix, made on first use.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <functional>

// The wine64 loader on the search path or where Debian installs it; empty when missing.
QString FindWine64();

// The environment of every Wine process of the bridge: its prefix, no debug output, and
// no offer to download the .NET and HTML engines (nobody is there to answer it).
QProcessEnvironment WineEnvironment(const QString& prefix);

// The prefix was made completely by an earlier EnsureWinePrefix.
bool WinePrefixReady(const QString& prefix);

// Makes the prefix unless it is ready, one process at a time (a lock file beside it).
// keepWaiting is called while Wine works (every 100 ms): false gives up and stops Wine.
// True when the prefix is ready.
bool EnsureWinePrefix(const QString& wine, const QString& prefix,
                      const std::function<bool()>& keepWaiting);
