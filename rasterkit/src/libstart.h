// Library start: where the configuration is read from, and reading it.
#pragma once

#include <string>

namespace rasterkit {

// The per-user file that stands in for WIN.INI: $TESSALINE_WININI when set, else
// tessaline/win.ini under $XDG_CONFIG_HOME, else under ~/.config; empty when none of these
// can be formed.
std::string WinIniPath();

// Full path of the library file itself.
std::string LibraryFile();

// Reads the configuration into Buffer::config_file, Buffer::default_x/default_y and
// RFont::path, starting from their current values: "config" of section "Quorvel" in
// winIni names the private settings file; the raster-font folder falls back to the folder
// of libraryFile (its sibling FONTS when that folder is called bin in any case).
void ReadLibraryConfiguration(const std::string& winIni, const std::string& libraryFile);

}  // namespace rasterkit
