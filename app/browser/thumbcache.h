// The thumbnail cache of one browsed folder ("browser.wq" layout): a chain of blocks, each
// 128 entries (name, file time and size, thumbnail and image size), a link word and 128
// thumbnails of 120 x 90 RGB. The bytes come from outside: whatever is malformed is a miss.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rasterkit {
class Buffer;
}

// Random access to the bytes of a cache.
class CacheStore {
 public:
  virtual ~CacheStore() = default;
  // All size bytes at offset, or false.
  virtual bool ReadAt(int64_t offset, void* data, size_t size) = 0;
  virtual bool WriteAt(int64_t offset, const void* data, size_t size) = 0;
  virtual bool Truncate(int64_t size) = 0;
};

// A cache held in memory (tests, the fuzz target).
class MemoryStore : public CacheStore {
 public:
  MemoryStore() = default;
  explicit MemoryStore(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
  bool ReadAt(int64_t offset, void* data, size_t size) override;
  bool WriteAt(int64_t offset, const void* data, size_t size) override;
  bool Truncate(int64_t size) override;

  std::vector<uint8_t> bytes;
};

// What identifies a version of a file: its modification time (seconds) and size.
struct FileStamp {
  int64_t mtime = 0;
  int64_t size = 0;
};

class ThumbCache {
 public:
  static constexpr int kEntriesPerBlock = 128;
  static constexpr int kThumbWidth = 120, kThumbHeight = 90;
  static constexpr int kEntryBytes = 284;
  static constexpr int kNameBytes = 259;
  static constexpr int64_t kHeaderBytes = kEntriesPerBlock * kEntryBytes + 4;
  static constexpr int64_t kThumbBytes = kThumbWidth * kThumbHeight * 3;
  static constexpr int64_t kBlockBytes = kHeaderBytes + kEntriesPerBlock * kThumbBytes;

  // Where entry number's thumbnail starts.
  static int64_t ThumbnailOffset(int number) {
    return int64_t{number / kEntriesPerBlock} * kHeaderBytes + int64_t{number} * kThumbBytes +
           kHeaderBytes;
  }

  // Reads the chain of headers from store; a store that is empty, or whose chain is damaged
  // (a header cut short, a link past the end), starts again as one empty block. Entries
  // marked valid that are malformed, or that repeat an earlier entry's name, become free;
  // the names are indexed, so that finding one does not depend on the cache's size. False
  // when the store cannot be used.
  bool Open(CacheStore& store);
  // Writes every header back and lets the store go; true when no entry is valid, so that
  // the file may be removed.
  bool Close();
  bool IsOpen() const { return store_ != nullptr; }
  int BlockCount() const { return static_cast<int>(headers_.size()); }
  // The number of the valid entry named name, or -1.
  int Find(std::string_view name) const;

  // The cached thumbnail of the file name when its entry was made from a file with this
  // stamp: thumb gets it (0x00RRGGBB) and the image size comes with it. An entry of an
  // older stamp, or whose thumbnail cannot be read, becomes free and the lookup misses.
  bool Lookup(std::string_view name, const FileStamp& stamp, rasterkit::Buffer& thumb,
              int& imageWidth, int& imageHeight);
  // Stores a thumbnail (at most 120 x 90) in the first free entry, appending a block when
  // all are taken. False, with nothing stored, for what the layout cannot hold or when the
  // thumbnail cannot be written.
  bool Store(std::string_view name, const FileStamp& stamp, const rasterkit::Buffer& thumb,
             int imageWidth, int imageHeight);
  // Frees every valid entry whose file no longer exists.
  void Sweep(const std::function<bool(const std::string& name)>& exists);
  bool AnyValid() const;

 private:
  using Header = std::vector<uint8_t>;
  uint8_t* EntryBytes(int number);
  const uint8_t* EntryBytes(int number) const;
  bool Valid(int number) const;
  void Free(int number);
  int FirstFree() const;
  bool AppendBlock();
  void StartAfresh();

  std::vector<Header> headers_;
  std::unordered_map<std::string, int> valid_;  // the number of each valid entry, by name
  std::set<int> free_;                          // the numbers of the entries not valid
  CacheStore* store_ = nullptr;
};
