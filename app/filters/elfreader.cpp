// ELF headers, section table, the ".pipl" section and the dynamic symbol table.
#include "filters/elfreader.h"

#include "filters/readlimits.h"

namespace {

// Collects the machine type, property lists and exported function names from an ELF file's bytes.
// ReadElfModule checks the identification bytes, reads the header in its 32- or 64-bit layout,
// loads the whole section table, and then passes over it once to fill the records and exports. The
// property lists remain views into the file's bytes, which must therefore outlive the returned
// module; the export names are copies.
struct SectionHeader {
  uint32_t name = 0, type = 0, link = 0;
  uint64_t offset = 0, size = 0;
};

constexpr uint32_t kSectionNoBits = 8, kSectionDynSym = 11;

bool ReadSectionHeader(ByteView file, bool is64, uint64_t at, SectionHeader& h) {
  if (is64) {
    return file.U32(at, h.name) && file.U32(at + 4, h.type) && file.U64(at + 24, h.offset) &&
           file.U64(at + 32, h.size) && file.U32(at + 40, h.link);
  }
  uint32_t offset = 0, size = 0;
  const bool ok = file.U32(at, h.name) && file.U32(at + 4, h.type) && file.U32(at + 16, offset) &&
                  file.U32(at + 20, size) && file.U32(at + 24, h.link);
  h.offset = offset;
  h.size = size;
  return ok;
}

// The section's bytes, or an empty view when it holds none or lies outside the file.
ByteView Contents(ByteView file, const SectionHeader& h) {
  // A section of this type takes up no room in the file, so its offset and size describe no bytes
  // to read.
  return h.type == kSectionNoBits ? ByteView{} : file.Sub(h.offset, h.size);
}

void ReadPiplRecords(ByteView section, ElfModule& module) {
  uint64_t at = 0;
  while (module.piplRecords.size() < kElfMaxRecords) {
    uint32_t length = 0;
    // A damaged record ends the walk, but the ones before it are kept.
    if (!section.U32(at, length) || length == 0 || !section.Has(at + 4, length)) return;
    module.piplRecords.push_back(section.Sub(at + 4, length));
    // A length of 5 is padded to 8, so with the length word the next record starts 12 bytes on.
    at += 4 + ((uint64_t(length) + 3) & ~uint64_t(3));
  }
}

void ReadExports(ByteView symbols, ByteView names, bool is64, ElfModule& module) {
  const uint64_t entrySize = is64 ? 24 : 16;
  const uint64_t count = symbols.size / entrySize;
  // Entry 0 of an ELF symbol table is reserved, so the walk starts at 1.
  for (uint64_t i = 1; i < count && i < kElfMaxSymbols && module.exports.size() < kMaxExportedNames;
       ++i) {
    const uint64_t at = i * entrySize;
    uint32_t name = 0;
    uint8_t info = 0, other = 0;
    uint16_t index = 0;
    // The results need no check, since i < count keeps the whole entry inside the view. The 32-bit
    // layout puts value and size before info, hence the different offsets.
    symbols.U32(at, name);
    symbols.U8(at + (is64 ? 4 : 12), info);
    symbols.U8(at + (is64 ? 5 : 13), other);
    symbols.U16(at + (is64 ? 6 : 14), index);
    const uint8_t binding = info >> 4, type = info & 0xF;
    // Section index 0 marks an import. An info byte of 0x12 splits into binding 1 (global) and
    // type 2 (function); binding 2 is weak, and visibility 0 is the default one.
    const bool exported =
        index != 0 && (binding == 1 || binding == 2) && type == 2 && (other & 3) == 0;
    std::string text;
    if (exported && names.CString(name, kMaxEntryPointBytes + 1, text) && !text.empty())
      module.exports.push_back(std::move(text));
  }
}

}  // namespace

std::optional<ElfModule> ReadElfModule(ByteView file) {
  static const uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
  uint8_t elfClass = 0, encoding = 0;
  if (!file.Has(0, 16)) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (file.data[i] != kMagic[i]) return std::nullopt;
  file.U8(4, elfClass);
  file.U8(5, encoding);
  if ((elfClass != 1 && elfClass != 2) || encoding != 1) return std::nullopt;
  ElfModule module;
  module.is64 = elfClass == 2;
  uint64_t sectionTable = 0;
  uint16_t entrySize = 0, count = 0, namesIndex = 0;
  if (module.is64) {
    if (!file.U16(18, module.machine) || !file.U64(40, sectionTable) || !file.U16(58, entrySize) ||
        !file.U16(60, count) || !file.U16(62, namesIndex))
      return std::nullopt;
  } else {
    uint32_t table32 = 0;
    if (!file.U16(18, module.machine) || !file.U32(32, table32) || !file.U16(46, entrySize) ||
        !file.U16(48, count) || !file.U16(50, namesIndex))
      return std::nullopt;
    sectionTable = table32;
  }
  // A file without sections is still a valid module, only with no records or exports.
  if (count == 0) return module;
  // Entries larger than the known layout are accepted, because the loop below steps by entrySize.
  if (entrySize < (module.is64 ? 64 : 40) || count > kElfMaxSections || namesIndex >= count)
    return std::nullopt;
  std::vector<SectionHeader> sections(count);
  for (uint16_t i = 0; i < count; ++i)
    if (!ReadSectionHeader(file, module.is64, sectionTable + uint64_t(i) * entrySize, sections[i]))
      return std::nullopt;
  const ByteView sectionNames = Contents(file, sections[namesIndex]);
  for (const SectionHeader& h : sections) {
    std::string name;
    if (sectionNames.CString(h.name, 256, name) && name == ".pipl" && module.piplRecords.empty())
      ReadPiplRecords(Contents(file, h), module);
    // For a dynamic symbol table, link is the index of the section that holds its names, so it is
    // checked before it is used.
    if (h.type == kSectionDynSym && h.link < count && module.exports.empty())
      ReadExports(Contents(file, h), Contents(file, sections[h.link]), module.is64, module);
  }
  return module;
}
