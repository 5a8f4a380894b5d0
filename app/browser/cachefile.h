// Where the browser keeps the thumbnail cache of a folder (one file per folder under the
// user's cache folder, named by a hash of the folder's canonical path), and that file
// opened with a lock, so that two running programs never write one cache at once.
#pragma once

#include <QString>
#include <string>

#include "browser/thumbcache.h"

// The cache file of folder; empty when the folder does not exist.
QString CacheFilePath(const QString& folder);

class CacheFile : public CacheStore {
 public:
  CacheFile() = default;
  ~CacheFile() override { Close(); }
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  // Opens path (creating it and its folder) and locks it without waiting; false when it
  // cannot be opened or another process holds the lock.
  bool Open(const QString& path);
  // Removes the file while it is still locked, then closes it.
  void Remove();
  void Close();

  bool ReadAt(int64_t offset, void* data, size_t size) override;
  bool WriteAt(int64_t offset, const void* data, size_t size) override;
  bool Truncate(int64_t size) override;

 private:
  int fd_ = -1;
  std::string path_;
};
