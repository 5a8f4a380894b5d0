// Installs the Photoshop-compatible filters into the main window: the folder scan at start
// and the filter menu with its run command.
#pragma once

class TMainForm;
class PhotoshopFilters;
class ProgressProtocol;

// The filters object lives as long as the main window, which owns it. A filter run shows
// its progress and is stopped through the program's progress protocol, the one the effect
// host's runs use too.
PhotoshopFilters& InstallPhotoshopFilters(TMainForm& form, ProgressProtocol& progress);
