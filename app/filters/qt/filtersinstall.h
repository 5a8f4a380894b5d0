// Installs the Photoshop-compatible filters into the main window: the folder scan at start
// and the filter menu with its run command.
#pragma once

class TMainForm;
class PhotoshopFilters;

// The filters object lives as long as the main window, which owns it.
PhotoshopFilters& InstallPhotoshopFilters(TMainForm& form);
