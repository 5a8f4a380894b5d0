// The bounded reader of filter modules: from a module file's bytes to the filters it
// declares, its format and its architecture. Windows modules (PE32, PE32+) declare their
// filters in "PIPL" resources, or in "PIMI" resources when they have no "PIPL" at all;
// native modules (ELF) in their ".pipl" section (see elfreader.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filters/byteview.h"

enum class ModuleFormat { PE32, PE32Plus, ELF32, ELF64 };
enum class ModuleArch { X86, X86_64, Other };

struct ModuleFilter {
  std::string category;
  std::string name;        // empty when the module names none
  std::string entryPoint;  // exported by the module
};

struct ModuleInfo {
  ModuleFormat format = ModuleFormat::ELF64;
  ModuleArch arch = ModuleArch::Other;
  std::vector<ModuleFilter> filters;  // in resource order

  bool IsNative() const;  // runs in this process (an ELF module of this machine)
};

// The module's filters: resources of the filter kind whose entry point the module exports.
// Nothing when the bytes are neither PE nor ELF.
std::optional<ModuleInfo> ReadModule(ByteView file);
