// The raster-font object: choosing a face and size from the registry, sharing the chosen
// entry's glyphs through its use count, and the spacing and space-width overrides.
#include <cstdlib>

#include "rasterkit/rfont.h"
#include "rasterkit/stream.h"
#include "rfont_file.h"
#include "rfont_registry.h"

namespace rasterkit {

namespace {

void FreeGlyphs(RFontEntry& entry) {
  entry.widths = {};
  entry.glyphIndex = {};
  entry.bitmaps = {};
  entry.maxWidth = 0;
  entry.loaded = false;
}

// The first entry of face name's group, as an index into the registry, or -1.
int FindFace(const std::string& name) {
  const auto& reg = RFont::GetReg();
  for (size_t i = 0; i < reg.size(); i += static_cast<size_t>(reg[i]->groupCount))
    if (SameFace(reg[i]->name, name)) return static_cast<int>(i);
  return -1;
}

// The entry of the group starting at groupStart whose size is nearest to size; the
// smaller one on equal distance (the group is sorted by size).
RFontEntry* Nearest(int groupStart, int size) {
  const auto& reg = RFont::GetReg();
  RFontEntry* best = reg[groupStart].get();
  for (int i = groupStart + 1; i < groupStart + reg[groupStart]->groupCount; ++i)
    if (std::abs(reg[i]->size - size) < std::abs(best->size - size)) best = reg[i].get();
  return best;
}

}  // namespace

RFont::RFont(const RFont& other)
    : mode(other.mode), spaceWidth(other.spaceWidth), spacing(other.spacing) {
  Use(other.entry_);
}

RFont& RFont::operator=(const RFont& other) {
  mode = other.mode;
  spaceWidth = other.spaceWidth;
  spacing = other.spacing;
  Use(other.entry_);
  return *this;
}

RFont::~RFont() { Use(nullptr); }

// Takes the new entry before letting go of the old one, so that using the entry already
// held never frees its glyphs.
void RFont::Use(RFontEntry* entry) {
  if (entry != nullptr) ++entry->useCount;
  RFontEntry* old = entry_;
  entry_ = entry;
  if (old != nullptr && --old->useCount == 0) FreeGlyphs(*old);
}

std::string RFont::GetName() const { return entry_ != nullptr ? entry_->name : std::string(); }

void RFont::SetName(const std::string& name) {
  InitReg();
  if (entry_ != nullptr && SameFace(entry_->name, name)) return;
  const int remembered = GetSize();
  const int group = FindFace(name);
  if (group < 0)
    Use(nullptr);
  else
    Use(remembered > 0 ? Nearest(group, remembered) : GetReg()[group].get());
}

int RFont::GetSize() const { return entry_ != nullptr ? entry_->size : 0; }

void RFont::SetSize(int size) {
  if (entry_ == nullptr) return;
  const int group = FindFace(entry_->name);
  if (group >= 0) Use(Nearest(group, size));
}

int RFont::GetSpacing() const {
  if (spacing != kFontValue) return spacing;
  return entry_ != nullptr ? entry_->spacing : 0;
}

int RFont::GetSpaceSize() const {
  if (spaceWidth != kFontValue) return spaceWidth;
  return entry_ != nullptr ? entry_->spaceWidth : 0;
}

void RFont::Prepare() {
  if (entry_ == nullptr || entry_->loaded || entry_->unusable) return;
  try {
    LoadFontGlyphs(*entry_, path + entry_->file->name);
    entry_->loaded = true;
  } catch (const EStreamError&) {
    entry_->unusable = true;
    throw;
  }
}

void RFont::Unprepare() {
  if (entry_ != nullptr) FreeGlyphs(*entry_);
}

}  // namespace rasterkit
