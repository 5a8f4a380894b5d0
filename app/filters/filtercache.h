// The description cache: what the filters of each module are called and where they
// belong, checked against the module's size and time, so that unchanged modules are not
// read again at the next scan. The object exists for one scan: it reads the file when
// made and writes it (to a temporary file renamed over the old one) when it ends.
//
// The file: records of { key, category, name as 16-bit little-endian length + bytes;
// size, time as 32-bit little-endian }. It ends where a key cannot be read or is empty.
#pragma once

#include <cstdint>
#include <list>
#include <string>

struct FileDesc {
  std::string key;  // module path, "#", entry point
  std::string category, name;
  bool used = false;  // confirmed or created during this scan
  int32_t size = 0;
  int32_t ctime = 0;
};

// A module file's size and time as the cache compares them; false when it has none.
bool ModuleFileStamp(const std::string& path, int32_t& size, int32_t& time);

class CacheFiles {
 public:
  explicit CacheFiles(std::string fileName);
  ~CacheFiles();
  CacheFiles(const CacheFiles&) = delete;
  CacheFiles& operator=(const CacheFiles&) = delete;

  // The next entry of module path (continuing after the previous match when the same path
  // is asked again). On success path becomes the entry's key. A module whose size or time
  // changed loses all its entries and the lookup fails, so that it is read again.
  bool FindEntry(std::string& path, std::string& category, std::string& name);
  // Records a filter found in a module; an entry with the same key takes the new texts.
  void AddEntry(const std::string& key, const std::string& category, const std::string& name);
  void Append(const FileDesc& entry);
  // Writes the used entries now (the destructor does the same); without entries and
  // without an earlier file nothing is written.
  bool Write() const;

  const std::list<FileDesc>& Entries() const { return entries_; }

 private:
  std::string fileName_;
  std::list<FileDesc> entries_;
  std::string lastPath_;
  std::list<FileDesc>::iterator lastMatch_;
};

// Parses cache file bytes into entries (used = false); stops at the first record that
// cannot be read whole.
std::list<FileDesc> ParseCacheFile(const uint8_t* data, size_t size);
