// Cache lookup and module reading for one found file.
#include "filters/filterscan.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "filters/filterkey.h"

// Reports the filters of one module file, asking the cache first and reading the file only when
// the cache has no entry for it. Both ways end in the found callback or, for an unreadable module,
// in the failed list. Only modules without filters are added to the cache here; filters that are
// found are just reported.
std::string ModuleBaseName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

std::optional<ModuleInfo> ReadModuleFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before the file is loaded, as its whole content goes into memory.
  if (error || size > kMaxModuleFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  return ReadModule({bytes.data(), bytes.size()});
}

std::optional<ModuleInfo> ScanPlugInFile(const std::string& path, const FilterFound& found,
                                         std::vector<std::string>& failed) {
  const std::optional<ModuleInfo> info = ReadModuleFile(path);
  if (!info) {
    failed.push_back(ModuleBaseName(path));
    return info;
  }
  for (const ModuleFilter& f : info->filters)
    found(MakeFilterKey(path, f.entryPoint), f.category,
          f.name.empty() ? ModuleBaseName(path) : f.name);
  return info;
}

void OnPluginFileFound(const std::string& path, CacheFiles& cache, const FilterFound& found,
                       std::vector<std::string>& failed) {
  int count = 0;
  for (;;) {
    // FindEntry replaces key on success, so each round starts again from path; asking for the same
    // path moves on to the next entry.
    std::string key = path, category, name;
    if (!cache.FindEntry(key, category, name)) break;
    ++count;
    // An empty entry point marks a record for a module without filters, which is never reported as
    // a filter.
    if (!SplitFilterKey(key).entryPoint.empty())
      found(key, category, name);
    else if (name == kUnreadableModuleMark)
      failed.push_back(ModuleBaseName(path));
  }
  if (count > 0) return;
  const std::optional<ModuleInfo> info = ScanPlugInFile(path, found, failed);
  // A module that yields no filter is remembered too, so that it is not read at every start.
  if (!info || info->filters.empty())
    cache.AddEntry(MakeFilterKey(path, ""), "", info ? "" : kUnreadableModuleMark);
}
