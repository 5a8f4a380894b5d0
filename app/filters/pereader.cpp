// PE headers, section table, resource directory and export table.
#include "filters/pereader.h"

#include <algorithm>

#include "filters/readlimits.h"

namespace {

// Reads a PE file in two stages: ReadPeModule checks the headers and copies the section table into
// an Image, then ReadResources and ReadExports fill the module's lists through it. Image turns an
// RVA into file bytes, so the sections must be complete before either table is read. Offsets
// inside the resource tree count from the start of the directory instead, and only the leaf's data
// address goes back through Image. A bad header ends the read with nothing, while a bad table just
// leaves its list short.
struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

class Image {
 public:
  Image(ByteView file, std::vector<Section> sections)
      : file_(file), sections_(std::move(sections)) {}

  // The file offset of count bytes at rva, when they all lie in one section's raw data.
  std::optional<uint64_t> Offset(uint32_t rva, uint64_t count) const {
    // The first section that contains rva decides; a range running past its end is refused, not
    // continued in the next section. With virtualAddress 0x1000 and rawSize 0x200, rva 0x11F0
    // leaves 0x10 bytes, so a count of 0x20 fails.
    for (const Section& s : sections_) {
      // The raw size is the bound, not virtualSize, because memory beyond the raw data has no
      // bytes in the file.
      const uint64_t extent = s.rawSize;
      // The first comparison must precede the subtraction, which would wrap round for an rva below
      // the section.
      if (rva < s.virtualAddress || rva - s.virtualAddress >= extent) continue;
      const uint64_t delta = rva - s.virtualAddress;
      if (count > extent - delta) return std::nullopt;
      const uint64_t offset = uint64_t(s.rawOffset) + delta;
      if (!file_.Has(offset, count)) return std::nullopt;
      return offset;
    }
    return std::nullopt;
  }
  ByteView At(uint32_t rva, uint64_t count) const {
    const auto offset = Offset(rva, count);
    return offset ? file_.Sub(*offset, count) : ByteView{};
  }
  // A NUL-terminated text whose terminator lies within limit bytes.
  bool CString(uint32_t rva, size_t limit, std::string& text) const {
    for (const Section& s : sections_) {
      if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
      const uint64_t delta = rva - s.virtualAddress;
      const ByteView raw = file_.Sub(s.rawOffset, s.rawSize);
      return raw.CString(delta, limit, text);
    }
    return false;
  }

 private:
  ByteView file_;
  std::vector<Section> sections_;
};

// In an entry's name this bit marks an offset to a string rather than a number; in its target it
// marks a subdirectory rather than a data entry. The other 31 bits are the value.
constexpr uint32_t kHighBit = 0x80000000u;

// A resource directory's name string: a 16-bit length and UTF-16 units; upper-cased ASCII,
// other units become '?'.
bool ResourceName(ByteView dir, uint32_t offset, std::string& name) {
  uint16_t length = 0;
  // Callers clear the high bit, so offset + 2 cannot wrap in 32 bits. Checking all the units here
  // lets the loop ignore the result of its reads.
  if (!dir.U16(offset, length) || !dir.Has(offset + 2, uint64_t(length) * 2)) return false;
  name.clear();
  for (uint16_t i = 0; i < length; ++i) {
    uint16_t unit = 0;
    dir.U16(offset + 2 + uint64_t(i) * 2, unit);
    char c = unit < 0x80 ? char(unit) : '?';
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    name += c;
  }
  return true;
}

struct DirEntry {
  uint32_t name, target;
};

// The entries of the directory table at offset (both named and numbered ones).
std::vector<DirEntry> DirEntries(ByteView dir, uint32_t offset) {
  std::vector<DirEntry> entries;
  uint16_t named = 0, numbered = 0;
  // A table has a 16-byte header with its two counts at 12 and 14, followed by 8-byte entries.
  // Entry 2 of a table at 0x100 is therefore at 0x100 + 16 + 16 = 0x120.
  if (!dir.U16(offset + 12, named) || !dir.U16(offset + 14, numbered)) return entries;
  const uint32_t total = uint32_t(named) + numbered;
  for (uint32_t i = 0; i < total && entries.size() < kPeMaxResources; ++i) {
    DirEntry e{};
    const uint64_t at = uint64_t(offset) + 16 + uint64_t(i) * 8;
    if (!dir.U32(at, e.name) || !dir.U32(at + 4, e.target)) break;
    entries.push_back(e);
  }
  return entries;
}

void ReadResources(const Image& image, ByteView file, uint32_t rva, uint32_t size,
                   PeModule& module) {
  const auto base = image.Offset(rva, size);
  if (!base) return;
  const ByteView dir = file.Sub(*base, size);
  for (const DirEntry& type : DirEntries(dir, 0)) {
    // Only types given by name, and only through subdirectories (three fixed levels, so
    // that no table can lead back into itself).
    if (!(type.name & kHighBit) || !(type.target & kHighBit)) continue;
    // Shared by all items of this type: the type name is set once, and the other fields are
    // overwritten for each item before the copy is stored.
    PeResource resource;
    if (!ResourceName(dir, type.name & ~kHighBit, resource.type)) continue;
    for (const DirEntry& item : DirEntries(dir, type.target & ~kHighBit)) {
      if (!(item.target & kHighBit) || module.resources.size() >= kPeMaxResources) continue;
      resource.hasId = !(item.name & kHighBit);
      resource.id = resource.hasId ? item.name : 0;
      resource.name.clear();
      if (!resource.hasId && !ResourceName(dir, item.name & ~kHighBit, resource.name)) continue;
      const auto languages = DirEntries(dir, item.target & ~kHighBit);
      if (languages.empty() || (languages.front().target & kHighBit)) continue;
      uint32_t dataRva = 0, dataSize = 0;
      const uint32_t leaf = languages.front().target;
      // The leaf holds an RVA of the image, not an offset into the directory, which is why the
      // data is fetched through image.
      if (!dir.U32(leaf, dataRva) || !dir.U32(uint64_t(leaf) + 4, dataSize)) continue;
      resource.data = image.At(dataRva, dataSize);
      if (resource.data.size != dataSize) continue;
      module.resources.push_back(resource);
    }
  }
}

void ReadExports(const Image& image, uint32_t rva, PeModule& module) {
  // The directory's fixed part is 40 bytes whatever size the header claims.
  const ByteView table = image.At(rva, 40);
  uint32_t count = 0, namesRva = 0;
  // Offset 24 holds the number of names and 32 the RVA of an array of name RVAs. Functions
  // exported by ordinal alone have no entry there and are not listed.
  if (!table.U32(24, count) || !table.U32(32, namesRva)) return;
  count = std::min<uint32_t>(count, kPeMaxExports);
  const ByteView names = image.At(namesRva, uint64_t(count) * 4);
  if (names.size != uint64_t(count) * 4) return;
  for (uint32_t i = 0; i < count && module.exports.size() < kMaxExportedNames; ++i) {
    uint32_t nameRva = 0;
    std::string name;
    names.U32(uint64_t(i) * 4, nameRva);
    // The extra byte is for the terminator. A name that is too long or lies outside the sections
    // is skipped and the loop goes on.
    if (image.CString(nameRva, kMaxEntryPointBytes + 1, name)) module.exports.push_back(std::move(name));
  }
}

}  // namespace

std::optional<PeModule> ReadPeModule(ByteView file) {
  uint16_t mz = 0;
  uint32_t peOffset = 0, signature = 0;
  if (!file.U16(0, mz) || mz != 0x5A4D || !file.U32(0x3C, peOffset)) return std::nullopt;
  if (!file.U32(peOffset, signature) || signature != 0x00004550) return std::nullopt;
  PeModule module;
  uint16_t sectionCount = 0, optionalSize = 0, magic = 0;
  const uint64_t coff = uint64_t(peOffset) + 4;
  if (!file.U16(coff, module.machine) || !file.U16(coff + 2, sectionCount) ||
      !file.U16(coff + 16, optionalSize))
    return std::nullopt;
  const uint64_t optional = coff + 20;
  if (!file.U16(optional, magic) || (magic != 0x10B && magic != 0x20B)) return std::nullopt;
  module.pe32Plus = magic == 0x20B;
  // PE32+ widens the four stack and heap sizes from 4 to 8 bytes, which moves the directory count
  // 16 bytes further on.
  const uint64_t dirCountAt = optional + (module.pe32Plus ? 108 : 92);
  uint32_t dirCount = 0;
  if (!file.U32(dirCountAt, dirCount)) return std::nullopt;
  // Data directories: 0 exports, 2 resources; each must lie inside the optional header.
  auto directory = [&](uint32_t index, uint32_t& rva, uint32_t& size) {
    const uint64_t at = dirCountAt + 4 + uint64_t(index) * 8;
    rva = size = 0;
    if (index >= dirCount || at + 8 > optional + optionalSize) return false;
    return file.U32(at, rva) && file.U32(at + 4, size) && rva != 0 && size != 0;
  };
  if (sectionCount > kPeMaxSections) return std::nullopt;
  std::vector<Section> sections;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    // The section table follows the optional header at its declared size, so optionalSize is used
    // here and not a size implied by the magic.
    const uint64_t at = optional + optionalSize + uint64_t(i) * 40;
    Section s{};
    if (!file.U32(at + 8, s.virtualSize) || !file.U32(at + 12, s.virtualAddress) ||
        !file.U32(at + 16, s.rawSize) || !file.U32(at + 20, s.rawOffset))
      return std::nullopt;
    sections.push_back(s);
  }
  const Image image(file, std::move(sections));
  uint32_t rva = 0, size = 0;
  if (directory(2, rva, size)) ReadResources(image, file, rva, size, module);
  if (directory(0, rva, size)) ReadExports(image, rva, module);
  return module;
}
