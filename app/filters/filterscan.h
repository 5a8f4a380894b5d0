// Discovery of the filters in one module file: from the description cache when it knows
// the module unchanged, otherwise from the module's own resources.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filters/filtercache.h"
#include "filters/modulereader.h"

// (key, category, name) of one filter.
using FilterFound = std::function<void(const std::string& key, const std::string& category,
                                       const std::string& name)>;

// Module files larger than this are not read.
constexpr uint64_t kMaxModuleFileBytes = uint64_t(1) << 28;

// The module's file name without folder and extension.
std::string ModuleBaseName(const std::string& path);

// The module file's description; nothing when it cannot be read or is no module.
std::optional<ModuleInfo> ReadModuleFile(const std::string& path);

// Reads the module file and reports each filter it declares (a filter without a name is
// named after the module). A file that is not a module, or cannot be read, adds its base
// name to failed. Returns the module's description when it could be read.
std::optional<ModuleInfo> ScanPlugInFile(const std::string& path, const FilterFound& found,
                                         std::vector<std::string>& failed);

// The name of the cache's record for a module that could not be read. A module without
// filters has one record with an empty entry point: with this name when it could not be
// read, with an empty name when it holds no filter.
inline constexpr char kUnreadableModuleMark[] = "?";

// One file of the folder scan: the cache's entries for it, or else ScanPlugInFile; a
// module without filters is recorded in the cache as such.
void OnPluginFileFound(const std::string& path, CacheFiles& cache, const FilterFound& found,
                       std::vector<std::string>& failed);
