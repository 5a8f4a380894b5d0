// Dispatch between the PE and ELF readers and the filter rules shared by both.
#include "filters/modulereader.h"

#include <algorithm>

#include "filters/elfreader.h"
#include "filters/pereader.h"
#include "filters/pifilter.h"
#include "filters/piplparse.h"

namespace {

ModuleArch ArchOf(uint32_t entryProperty) {
  if (entryProperty == PIFourCC("wx86")) return ModuleArch::X86;
  if (entryProperty == PIFourCC("8664")) return ModuleArch::X86_64;
  return ModuleArch::Other;
}

bool Exports(const std::vector<std::string>& exports, const std::string& name) {
  return !name.empty() && std::find(exports.begin(), exports.end(), name) != exports.end();
}

void AddIfFilter(const PluginResourceDesc& desc, const std::vector<std::string>& exports,
                 ModuleInfo& info) {
  if (desc.kind != PIFourCC("8BFM") || !Exports(exports, desc.entryPoint)) return;
  info.filters.push_back({desc.category, desc.name, desc.entryPoint});
}

ModuleInfo FromPe(const PeModule& pe) {
  ModuleInfo info;
  info.format = pe.pe32Plus ? ModuleFormat::PE32Plus : ModuleFormat::PE32;
  const uint32_t entryProperty = EntryPropertyFor(pe.machine, 0);
  info.arch = ArchOf(entryProperty);
  bool anyPipl = false;
  for (const PeResource& r : pe.resources) {
    if (r.type != "PIPL") continue;
    anyPipl = true;
    AddIfFilter(ParsePipl(r.data, entryProperty), pe.exports, info);
  }
  if (anyPipl) return info;
  for (const PeResource& r : pe.resources)
    if (r.type == "PIMI" && r.hasId) AddIfFilter(ParsePimi(r.data, r.id), pe.exports, info);
  return info;
}

ModuleInfo FromElf(const ElfModule& elf) {
  ModuleInfo info;
  info.format = elf.is64 ? ModuleFormat::ELF64 : ModuleFormat::ELF32;
  const uint32_t entryProperty = EntryPropertyFor(0, elf.machine);
  info.arch = ArchOf(entryProperty);
  for (const ByteView& record : elf.piplRecords)
    AddIfFilter(ParsePipl(record, entryProperty), elf.exports, info);
  return info;
}

}  // namespace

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
