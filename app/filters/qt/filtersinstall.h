// Installs the Photoshop-compatible filters into the main window: the folder scan at start
// and the filter menu with its run command.
#pragma once

#include <QStringList>

class QMenu;
class PhotoshopFilters;
class Program;
class TMainForm;

namespace op {
// The Image menu's filter submenu; null while there is none.
struct PhotoshopFilterMenu {
  using Signature = QMenu*();
};
// The names (no folder, no extension) of the filter modules the last scan could not load.
struct FailedFilterFiles {
  using Signature = QStringList();
};
}  // namespace op

// The filters object lives as long as the main window, which owns it. A filter run shows
// its progress and is stopped through the progress protocol of program.effects, the one
// the effect host's runs use too.
PhotoshopFilters& InstallPhotoshopFilters(Program& program, TMainForm& form);
