// System-font text into buffers: the description of the font a text is drawn with. The
// program converts its own font objects into this value.
#pragma once

#include <cstdint>
#include <string>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

// Largest em height in pixels a text is drawn at; larger heights are drawn at this one.
inline constexpr int32_t kMaxFontHeight = 2048;

struct FontDesc {
  std::string family = "Sans";  // fontconfig family name, or the absolute path of a font file
  int32_t height = 16;          // em height in pixels, 1..kMaxFontHeight
  int32_t weight = 400;         // 100..900; 400 regular, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

}  // namespace rasterkit
