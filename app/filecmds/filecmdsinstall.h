// The file commands unit: File > New, Close, Close All and Reopen with the recent-files
// list, and the Color menu's fast palette files.
#pragma once

class Program;
class TMainForm;

void InstallFileCommands(Program& program, TMainForm& form);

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
