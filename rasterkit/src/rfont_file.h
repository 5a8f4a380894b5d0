// Reading "*.rfn" raster-font files: the faces and sizes a file offers, and the widths and
// glyphs of one size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rasterkit/rfont.h"

namespace rasterkit {

// The sizes fileName offers, in file order, with file pointing at record (whose version
// it fills). A file that cannot be opened or has a wrong magic or version offers none; a
// damaged chunk ends the list. Sizes with last < first or a zero size or row width are
// left out.
std::vector<std::unique_ptr<RFontEntry>> ScanFontFile(const std::string& fileName,
                                                      RFontFile& record);

// Fills entry's widths, glyph index and bitmaps from fileName, reading from its data
// offset up to the next "DESC" or the declared end. Raises EStreamError (EFilerError for
// damaged data) and leaves the arrays empty on failure.
void LoadFontGlyphs(RFontEntry& entry, const std::string& fileName);

}  // namespace rasterkit
