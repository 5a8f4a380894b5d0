// The graphics library's progress hooks on the effect host's progress protocol: loading and
// saving an image show the current image window's bar with its Cancel button, can be
// stopped there, and end with the operation's time in the status bar.
#pragma once

#include <functional>

class ProgressProtocol;

// Hands the library the hooks that drive progress; showCancel shows or hides the current
// image window's Cancel button around each operation.
void InstallLibraryProgress(ProgressProtocol& progress, std::function<void(bool show)> showCancel);
// Takes the hooks back from the library when they are progress's (they may have been
// swapped for quiet work meanwhile, which restores them itself).
void RemoveLibraryProgress(const ProgressProtocol& progress);
