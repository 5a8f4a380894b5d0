// Finding the font file that serves a font description.
#pragma once

#include <string>

#include "rasterkit/text.h"

namespace rasterkit {

struct FontFileRef {
  std::string path;
  int index = 0;  // face inside the file
};

// An absolute path in font.family names the file itself; any other family is matched by
// fontconfig with the weight and slant. Call it with the text lock held (text_faces.h).
// Raises std::runtime_error when fontconfig cannot start or finds nothing.
FontFileRef MatchFontFile(const FontDesc& font);

}  // namespace rasterkit
