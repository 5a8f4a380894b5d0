// The file commands unit: File > New, Close, Close All and Reopen with the recent-files
// list, and the Color menu's fast palette files.
#pragma once

class TMainForm;
class UnitHub;

void InstallFileCommands(UnitHub& units, TMainForm& form);

namespace op {

// The preferences' buttons on the recent-files list: empty it; drop the entries whose
// files are gone.
struct ClearRecentFiles {
  using Signature = void();
};
struct RemoveDeadRecentFiles {
  using Signature = void();
};

}  // namespace op
