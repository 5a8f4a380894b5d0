// Dispatch between the PE and ELF readers and the filter rules shared by both.
#include "filters/modulereader.h"

#include <algorithm>

#include "filters/elfreader.h"
#include "filters/pereader.h"
#include "filters/pifilter.h"
#include "filters/piplparse.h"
#include "filters/readlimits.h"

namespace {

// Turns a parsed PE or ELF module into a ModuleInfo. ReadModule tries the PE reader first, then
// the ELF reader, and passes the result to FromPe or FromElf. Both derive one entry property from
// the machine number; it decides the reported architecture and goes to ParsePipl with each record.
// They sort the exports once, and AddIfFilter keeps a parsed record when it is of the filter kind,
// its entry point is exported and the list still has room.
ModuleArch ArchOf(uint32_t entryProperty) {
  if (entryProperty == PIFourCC("wx86")) return ModuleArch::X86;
  if (entryProperty == PIFourCC("8664")) return ModuleArch::X86_64;
  return ModuleArch::Other;
}

// The exported names, sorted for lookup.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The list must come from Sorted, because binary_search needs ordered input. The empty test comes
// first, so a record without an entry point is refused whatever the export table holds.
bool Exports(const std::vector<std::string>& sortedExports, const std::string& name) {
  return !name.empty() && std::binary_search(sortedExports.begin(), sortedExports.end(), name);
}

bool Full(const ModuleInfo& info) { return info.filters.size() >= kMaxModuleFilters; }

void AddIfFilter(const PluginResourceDesc& desc, const std::vector<std::string>& sortedExports,
                 ModuleInfo& info) {
  if (Full(info) || desc.kind != PIFourCC("8BFM") || !Exports(sortedExports, desc.entryPoint))
    return;
  info.filters.push_back({desc.category, desc.name, desc.entryPoint});
}

ModuleInfo FromPe(const PeModule& pe) {
  ModuleInfo info;
  info.format = pe.pe32Plus ? ModuleFormat::PE32Plus : ModuleFormat::PE32;
  const uint32_t entryProperty = EntryPropertyFor(pe.machine, 0);
  info.arch = ArchOf(entryProperty);
  const std::vector<std::string> exports = Sorted(pe.exports);
  bool anyPipl = false;
  for (const PeResource& r : pe.resources) {
    if (r.type != "PIPL") continue;
    anyPipl = true;
    if (!Full(info) && r.data.size <= kMaxPiplBytes)
      AddIfFilter(ParsePipl(r.data, entryProperty), exports, info);
  }
  // One "PIPL" resource is enough to rule out the "PIMI" pass, even if it was too large or its
  // filter was rejected.
  if (anyPipl) return info;
  for (const PeResource& r : pe.resources)
    if (r.type == "PIMI" && r.hasId && !Full(info) && r.data.size <= kMaxPiplBytes)
      AddIfFilter(ParsePimi(r.data, r.id), exports, info);
  return info;
}

ModuleInfo FromElf(const ElfModule& elf) {
  ModuleInfo info;
  info.format = elf.is64 ? ModuleFormat::ELF64 : ModuleFormat::ELF32;
  const uint32_t entryProperty = EntryPropertyFor(0, elf.machine);
  info.arch = ArchOf(entryProperty);
  const std::vector<std::string> exports = Sorted(elf.exports);
  for (const ByteView& record : elf.piplRecords)
    if (!Full(info) && record.size <= kMaxPiplBytes)
      AddIfFilter(ParsePipl(record, entryProperty), exports, info);
  return info;
}

}  // namespace

// Decided by the build as well as the module: an ELF32 X86 module is native to an i386 build but
// not to an x86-64 one.
bool ModuleInfo::IsNative() const {
#if defined(__x86_64__)
  return format == ModuleFormat::ELF64 && arch == ModuleArch::X86_64;
#elif defined(__i386__)
  return format == ModuleFormat::ELF32 && arch == ModuleArch::X86;
#else
  return false;
#endif
}

std::optional<ModuleInfo> ReadModule(ByteView file) {
  if (auto pe = ReadPeModule(file)) return FromPe(*pe);
  if (auto elf = ReadElfModule(file)) return FromElf(*elf);
  return std::nullopt;
}
