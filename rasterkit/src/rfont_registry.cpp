// Building the raster-font registry once per process: reuse "fonts.bin" while it still
// describes the font folder, otherwise scan every "*.rfn" file and write a new cache.
#include "rfont_registry.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "rasterkit/stream.h"
#include "rfont_cache.h"
#include "rfont_file.h"

namespace rasterkit {

namespace {

// Builds one process-wide registry of font files and the sizes they offer. The folder is listed
// first; a cache from the font folder, then one from the user's cache folder, is accepted only if
// its file list matches that listing. Otherwise the files are scanned, the entries sorted and
// grouped by face, and a new cache is written to the first of the two places that takes it.
// Entries point at file records, so both are held and moved together.
constexpr const char* kCacheName = "fonts.bin";

RFontRegistry& Registry() {
  static RFontRegistry registry;
  return registry;
}

// Set only after a complete build, so a call that found no path or ran out of memory can be
// repeated.
bool registryBuilt = false;

bool IsFontFileName(const std::string& name) {
  return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".rfn") == 0;
}

// The "*.rfn" files of folder that are not folders and are smaller than 4 GB, by name.
std::vector<std::unique_ptr<RFontFile>> ListFontFiles(const std::string& folder) {
  std::vector<std::unique_ptr<RFontFile>> files;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return files;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    struct stat st {};
    // The names are joined without a separator, so folder must end with a slash. The size limit
    // keeps file sizes and the entries' data offsets within 32 bits.
    if (!IsFontFileName(name) || ::stat((folder + name).c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
        st.st_size >= (int64_t{1} << 32))
      continue;
    auto file = std::make_unique<RFontFile>();
    file->name = name;
    file->size = static_cast<uint32_t>(st.st_size);
    file->time = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                 static_cast<uint64_t>(st.st_mtim.tv_nsec);
    files.push_back(std::move(file));
  }
  ::closedir(dir);
  // readdir returns names in no fixed order; sorting makes the scan, and the order of equal
  // entries, repeatable.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a->name < b->name; });
  return files;
}

// True when the cache lists exactly the folder's files with their sizes and times. Names
// compare exactly: two names that differ only in case are two files here.
bool SameFiles(const std::vector<std::unique_ptr<RFontFile>>& cached,
               const std::vector<std::unique_ptr<RFontFile>>& found) {
  // Names within a folder are unique, so equal counts plus a match for each found file mean that
  // the cache has no extra file either.
  if (cached.size() != found.size()) return false;
  for (const auto& file : found) {
    const auto match = std::find_if(cached.begin(), cached.end(),
                                    [&](const auto& c) { return c->name == file->name; });
    if (match == cached.end() || (*match)->size != file->size || (*match)->time != file->time)
      return false;
  }
  return true;
}

// Where the cache goes when the font folder takes no files: the user's cache folder.
std::string UserCacheFile() {
  // A relative XDG_CACHE_HOME is passed over in favour of HOME. An empty result means there is no
  // user cache, and both reading and writing then report failure.
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    base = std::string(home) + "/.cache";
  else
    return {};
  return base + "/tessaline/" + kCacheName;
}

bool ReadMatchingCache(const std::string& cacheFile,
                       const std::vector<std::unique_ptr<RFontFile>>& found,
                       RFontRegistry& registry) {
  RFontRegistry cached;
  if (cacheFile.empty() || !ReadFontCache(cacheFile, cached) || !SameFiles(cached.files, found))
    return false;
  // The target changes only once the cache has matched. Moving vectors of unique_ptr leaves the
  // objects in place, so pointers to file records stay valid.
  registry = std::move(cached);
  return true;
}

RFontRegistry Scan(const std::string& folder, std::vector<std::unique_ptr<RFontFile>> files) {
  RFontRegistry registry;
  registry.files = std::move(files);
  for (const auto& file : registry.files)
    for (auto& entry : ScanFontFile(folder + file->name, *file)) {
      // Inserting after equal entries keeps duplicates in file order: with Sans 10 and Sans 14
      // present, SANS 12 goes between them and a second Sans 10 directly after the first.
      const auto at =
          std::upper_bound(registry.entries.begin(), registry.entries.end(), entry,
                           [](const auto& a, const auto& b) { return EntryBefore(*a, *b); });
      registry.entries.insert(at, std::move(entry));
    }
  // Grouping waits until all files are in, because a later insertion could put a new entry at the
  // head of a run.
  GroupFaces(registry.entries);
  return registry;
}

bool TryWriteCache(const std::string& cacheFile, const RFontRegistry& registry) {
  if (cacheFile.empty()) return false;
  try {
    std::error_code ignored;
    // An error here is not acted on; the write that follows decides the result.
    std::filesystem::create_directories(std::filesystem::path(cacheFile).parent_path(), ignored);
    WriteFontCache(cacheFile, registry);
    return true;
  } catch (const EStreamError&) {
    return false;  // the incomplete file is gone; the next start scans again
  }
}

}  // namespace

bool SameFace(const std::string& a, const std::string& b) {
  // The comparison stops at the first zero byte, so zero bytes padding a name make no difference.
  return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool EntryBefore(const RFontEntry& a, const RFontEntry& b) {
  const int order = strcasecmp(a.name.c_str(), b.name.c_str());
  return order != 0 ? order < 0 : a.size < b.size;
}

// Needs sorted entries, since only neighbours are compared with the head of the current run. Mono
// 8, Sans 10, SANS 12 get counts 1, 2, 0, and the last is renamed Sans.
void GroupFaces(std::vector<std::unique_ptr<RFontEntry>>& entries) {
  size_t groupStart = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > groupStart && SameFace(entries[i]->name, entries[groupStart]->name)) {
      entries[i]->name = entries[groupStart]->name;
      entries[i]->groupCount = 0;
      ++entries[groupStart]->groupCount;
    } else {
      groupStart = i;
      entries[i]->groupCount = 1;
    }
  }
}

void RFont::InitReg() {
  if (registryBuilt || path.empty()) return;
  try {
    auto found = ListFontFiles(path);
    const std::string folderCache = path + kCacheName, userCache = UserCacheFile();
    RFontRegistry& registry = Registry();
    if (!ReadMatchingCache(folderCache, found, registry) &&
        !ReadMatchingCache(userCache, found, registry)) {
      // The listing is given away only here, after both cache checks have used it.
      registry = Scan(path, std::move(found));
      if (!TryWriteCache(folderCache, registry)) TryWriteCache(userCache, registry);
    }
    registryBuilt = true;
  } catch (const std::bad_alloc&) {
    // Dropping a partly built registry leaves it empty for the next attempt.
    Registry() = RFontRegistry();
    throw EOutOfMemory("RFontInit");
  }
}

// The reference is to the live list, which is empty until InitReg has filled it.
const std::vector<std::unique_ptr<RFontEntry>>& RFont::GetReg() { return Registry().entries; }

int RFont::GetCount() { return static_cast<int>(Registry().entries.size()); }

}  // namespace rasterkit
