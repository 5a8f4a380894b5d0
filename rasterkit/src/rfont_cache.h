// The "fonts.bin" cache of the raster-font registry.
#pragma once

#include <string>

#include "rfont_registry.h"

namespace rasterkit {

// Reads the cache into registry; false when the file is missing, unreadable or in any way
// inconsistent (counts, name lists, file indices, offsets, sort order, groups).
bool ReadFontCache(const std::string& fileName, RFontRegistry& registry);

// Writes registry through a temporary file renamed over fileName; raises EStreamError
// and leaves no partial file when writing fails.
void WriteFontCache(const std::string& fileName, const RFontRegistry& registry);

}  // namespace rasterkit
