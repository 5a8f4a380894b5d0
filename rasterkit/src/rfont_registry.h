// The raster-font registry: the font files of the folder and the face sizes they offer,
// kept sorted by face name (case-insensitive) and size.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rasterkit/rfont.h"

namespace rasterkit {

struct RFontRegistry {
  std::vector<std::unique_ptr<RFontFile>> files;     // sorted by name
  std::vector<std::unique_ptr<RFontEntry>> entries;  // sorted, grouped by face
};

bool SameFace(const std::string& a, const std::string& b);
// Registry order: face name (case-insensitive), then size.
bool EntryBefore(const RFontEntry& a, const RFontEntry& b);
// Gives each run of entries of one face the name text of its first entry, and that entry
// the run's length as its group count (0 in the others).
void GroupFaces(std::vector<std::unique_ptr<RFontEntry>>& entries);

}  // namespace rasterkit
