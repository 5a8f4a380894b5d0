// The cache's layout in bytes. Times and sizes keep their low 32 bits in the entry's int32
// fields; bits 32..39 go into the last bytes of the name field, which a name of at most
// 255 bytes and its NUL never reach. A stamp that needs more bits is never stored, so a
// file is taken as cached only when all 64 bits of its time and size agree.
#include "browser/thumbcache.h"

#include <algorithm>
#include <cstring>

#include "rasterkit/buffer.h"

namespace {

// Keeps a folder's thumbnails in a chain of fixed-size blocks, each a header of 128 entries and a
// link, followed by their pixels. Open reads the headers into memory and sorts the entries into
// valid_, by name, and free_, by number; from then on an entry is in exactly one of them. Lookup,
// Store and Sweep work on these, while pixels go to and from the store at once. Changed entries
// reach the store only in Close, so a session has to end with it.
constexpr int kFlags = 0, kName = 1, kTime = 260, kSize = 264, kThumbW = 268, kThumbH = 272,
              kImageW = 276, kImageH = 280;
constexpr int kMaxNameLength = 255;
// Bytes 257 and 258: the name starts at 1 and takes at most 255 bytes, with its NUL at 256 at the
// latest.
constexpr int kTimeHigh = kName + kMaxNameLength + 1, kSizeHigh = kTimeHigh + 1;
constexpr int64_t kLinkOffset = int64_t{ThumbCache::kEntriesPerBlock} * ThumbCache::kEntryBytes;
// 131,072 entries: a bound on what a damaged file can make us hold in memory.
constexpr int kMaxBlocks = 1024;
// Forty bits hold both, but time is signed and size is not, so time has one bit less to each side
// of zero.
constexpr int64_t kTimeLimit = int64_t{1} << 39, kSizeLimit = int64_t{1} << 40;

int32_t GetInt32(const uint8_t* p) {
  // Built byte by byte, so the file is little-endian on any machine; the unsigned operands keep
  // the shift by 24 out of the sign bit.
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void PutInt32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

FileStamp EntryStamp(const uint8_t* entry) {
  FileStamp stamp;
  // The high byte is signed and the low half is not: -86400 is stored as -1 and 4294880896, and
  // -4294967296 + 4294880896 gives it back. It multiplies because shifting a negative number left
  // is undefined before C++20.
  stamp.mtime = int64_t{static_cast<int8_t>(entry[kTimeHigh])} * (int64_t{1} << 32) +
                static_cast<uint32_t>(GetInt32(entry + kTime));
  stamp.size = int64_t{entry[kSizeHigh]} << 32 | static_cast<uint32_t>(GetInt32(entry + kSize));
  return stamp;
}

bool Storable(const FileStamp& stamp) {
  return stamp.mtime >= -kTimeLimit && stamp.mtime < kTimeLimit && stamp.size >= 0 &&
         stamp.size < kSizeLimit;
}

bool StorableName(std::string_view name) {
  // The length 2 is needed for the NUL to be among the characters searched for.
  return !name.empty() && name.size() <= kMaxNameLength &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string_view EntryName(const uint8_t* entry) {
  const auto* name = reinterpret_cast<const char*>(entry + kName);
  // A name without NUL in its 256 bytes yields an empty view, which StorableName refuses. The view
  // points into the entry and must be copied before the entry is cleared.
  const auto* end = static_cast<const char*>(std::memchr(name, 0, kMaxNameLength + 1));
  return end ? std::string_view(name, static_cast<size_t>(end - name)) : std::string_view();
}

// An entry marked valid whose fields could have been written by Store.
bool WellFormed(const uint8_t* entry) {
  const int32_t tw = GetInt32(entry + kThumbW), th = GetInt32(entry + kThumbH);
  return StorableName(EntryName(entry)) && tw >= 1 && tw <= ThumbCache::kThumbWidth && th >= 1 &&
         th <= ThumbCache::kThumbHeight && GetInt32(entry + kImageW) >= 1 &&
         GetInt32(entry + kImageH) >= 1;
}

}  // namespace

bool MemoryStore::ReadAt(int64_t offset, void* data, size_t size) {
  // Compares size with what is left after offset, as offset + size could wrap around.
  if (offset < 0 || static_cast<uint64_t>(offset) > bytes.size() ||
      size > bytes.size() - static_cast<size_t>(offset))
    return false;
  std::memcpy(data, bytes.data() + offset, size);
  return true;
}

bool MemoryStore::WriteAt(int64_t offset, const void* data, size_t size) {
  if (offset < 0) return false;
  const size_t end = static_cast<size_t>(offset) + size;
  // Writing past the end fills the gap with zeros.
  if (end > bytes.size()) bytes.resize(end);
  std::memcpy(bytes.data() + offset, data, size);
  return true;
}

bool MemoryStore::Truncate(int64_t size) {
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  return true;
}

uint8_t* ThumbCache::EntryBytes(int number) {
  // Entry 129 is in header 1, 284 bytes from its start.
  return headers_[static_cast<size_t>(number / kEntriesPerBlock)].data() +
         (number % kEntriesPerBlock) * kEntryBytes;
}

const uint8_t* ThumbCache::EntryBytes(int number) const {
  return headers_[static_cast<size_t>(number / kEntriesPerBlock)].data() +
         (number % kEntriesPerBlock) * kEntryBytes;
}

bool ThumbCache::Valid(int number) const { return (EntryBytes(number)[kFlags] & 1) != 0; }

void ThumbCache::Free(int number) {
  // The name has to leave the index before the bytes that spell it are zeroed.
  if (Valid(number)) valid_.erase(std::string(EntryName(EntryBytes(number))));
  std::memset(EntryBytes(number), 0, kEntryBytes);
  free_.insert(number);
}

void ThumbCache::StartAfresh() {
  headers_.assign(1, Header(kHeaderBytes, 0));
  // A null store_ is how a failed write is reported to Open.
  if (!store_->Truncate(0) || !store_->WriteAt(0, headers_[0].data(), kHeaderBytes))
    store_ = nullptr;
}

bool ThumbCache::Open(CacheStore& store) {
  store_ = &store;
  headers_.clear();
  valid_.clear();
  free_.clear();
  for (;;) {
    Header header(kHeaderBytes);
    const int64_t at = static_cast<int64_t>(headers_.size()) * kBlockBytes;
    // An empty store also ends up here, which is how a new file gets its first header. One
    // unreadable header, or a chain longer than kMaxBlocks, discards the whole cache.
    if (headers_.size() >= kMaxBlocks || !store.ReadAt(at, header.data(), header.size())) {
      StartAfresh();
      break;
    }
    headers_.push_back(std::move(header));
    // Only zero or not matters in the link; the place of the next block follows from its number.
    if (GetInt32(headers_.back().data() + kLinkOffset) == 0) break;
  }
  if (!store_) {
    headers_.clear();
    return false;
  }
  const int entries = BlockCount() * kEntriesPerBlock;
  for (int n = 0; n < entries; ++n) {
    // Entries are visited in ascending order, so of two with the same name the first wins and
    // try_emplace refuses the second.
    if (Valid(n) && WellFormed(EntryBytes(n)) &&
        valid_.try_emplace(std::string(EntryName(EntryBytes(n))), n).second)
      continue;
    // Not Free, which would take the name of a duplicate out of the index although the first entry
    // still holds it.
    if (Valid(n)) std::memset(EntryBytes(n), 0, kEntryBytes);
    free_.insert(n);
  }
  return true;
}

bool ThumbCache::Close() {
  if (!store_) return false;
  for (size_t k = 0; k < headers_.size(); ++k) {
    // Links are derived from the number of blocks here, so AppendBlock need not touch the block
    // before its own.
    PutInt32(headers_[k].data() + kLinkOffset, k + 1 < headers_.size() ? 1u : 0u);
    store_->WriteAt(static_cast<int64_t>(k) * kBlockBytes, headers_[k].data(), kHeaderBytes);
  }
  const bool empty = !AnyValid();
  headers_.clear();
  valid_.clear();
  free_.clear();
  store_ = nullptr;
  return empty;
}

int ThumbCache::Find(std::string_view name) const {
  const auto found = valid_.find(std::string(name));
  return found == valid_.end() ? -1 : found->second;
}

// The lowest number comes first, so gaps are filled before the cache grows.
int ThumbCache::FirstFree() const { return free_.empty() ? -1 : *free_.begin(); }

bool ThumbCache::AnyValid() const { return !valid_.empty(); }

bool ThumbCache::Lookup(std::string_view name, const FileStamp& stamp, rasterkit::Buffer& thumb,
                        int& imageWidth, int& imageHeight) {
  const int n = Find(name);
  if (n < 0) return false;
  const uint8_t* entry = EntryBytes(n);
  const FileStamp cached = EntryStamp(entry);
  std::vector<uint8_t> rgb(kThumbBytes);
  // A failed read, as from a file cut short, is treated like a stale stamp: the entry is freed and
  // the image counts as not cached.
  if (cached.mtime != stamp.mtime || cached.size != stamp.size ||
      !store_->ReadAt(ThumbnailOffset(n), rgb.data(), rgb.size())) {
    Free(n);
    return false;
  }
  // Open and Store both keep these within 120 x 90, so the loops stay inside rgb.
  const int tw = GetInt32(entry + kThumbW), th = GetInt32(entry + kThumbH);
  thumb.Alloc(rasterkit::Pair<int>(tw, th));
  for (int y = 0; y < th; ++y) {
    const uint8_t* p = rgb.data() + static_cast<ptrdiff_t>(y) * kThumbWidth * 3;
    uint32_t* row = thumb.Row(thumb.top + y);
    for (int x = 0; x < tw; ++x, p += 3) row[x] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  imageWidth = GetInt32(entry + kImageW);
  imageHeight = GetInt32(entry + kImageH);
  return true;
}

bool ThumbCache::AppendBlock() {
  if (BlockCount() >= kMaxBlocks) return false;
  Header header(kHeaderBytes, 0);
  // The block counts only once its header is written; on failure the cache stays as it was.
  if (!store_->WriteAt(int64_t{BlockCount()} * kBlockBytes, header.data(), header.size()))
    return false;
  headers_.push_back(std::move(header));
  // BlockCount() already includes the new block: the second one adds 128 to 255.
  for (int n = (BlockCount() - 1) * kEntriesPerBlock; n < BlockCount() * kEntriesPerBlock; ++n)
    free_.insert(n);
  return true;
}

bool ThumbCache::Store(std::string_view name, const FileStamp& stamp,
                       const rasterkit::Buffer& thumb, int imageWidth, int imageHeight) {
  const int tw = thumb.Width(), th = thumb.Height();
  // Everything is checked before anything changes, so a refused call leaves an older entry of that
  // name in place.
  if (!store_ || !StorableName(name) || !Storable(stamp) || thumb.Empty() || tw < 1 ||
      tw > kThumbWidth || th < 1 || th > kThumbHeight || imageWidth < 1 || imageHeight < 1)
    return false;
  // Freed before a place is chosen, so that the name can take its old entry again even in a full
  // cache.
  if (const int old = Find(name); old >= 0) Free(old);
  if (FirstFree() < 0 && !AppendBlock()) return false;
  const int n = FirstFree();
  std::vector<uint8_t> rgb(kThumbBytes, 0);
  for (int y = 0; y < th; ++y) {
    // Rows are always 360 bytes apart, however narrow the thumbnail; the rest stays zero.
    uint8_t* p = rgb.data() + static_cast<ptrdiff_t>(y) * kThumbWidth * 3;
    const uint32_t* row = thumb.Row(thumb.top + y);
    for (int x = 0; x < tw; ++x, p += 3) {
      p[0] = static_cast<uint8_t>(row[x] >> 16);
      p[1] = static_cast<uint8_t>(row[x] >> 8);
      p[2] = static_cast<uint8_t>(row[x]);
    }
  }
  // Pixels go first: if this fails, n has not been filled in and is still free.
  if (!store_->WriteAt(ThumbnailOffset(n), rgb.data(), rgb.size())) return false;
  uint8_t* entry = EntryBytes(n);
  std::memset(entry, 0, kEntryBytes);
  entry[kFlags] = 1;
  std::memcpy(entry + kName, name.data(), name.size());
  PutInt32(entry + kTime, static_cast<uint32_t>(stamp.mtime));
  PutInt32(entry + kSize, static_cast<uint32_t>(stamp.size));
  // The cast above kept the low 32 bits; a time of 2^32 + 100 is stored as 100 there and 1 here.
  entry[kTimeHigh] = static_cast<uint8_t>(stamp.mtime >> 32);
  entry[kSizeHigh] = static_cast<uint8_t>(stamp.size >> 32);
  PutInt32(entry + kThumbW, static_cast<uint32_t>(tw));
  PutInt32(entry + kThumbH, static_cast<uint32_t>(th));
  PutInt32(entry + kImageW, static_cast<uint32_t>(imageWidth));
  PutInt32(entry + kImageH, static_cast<uint32_t>(imageHeight));
  free_.erase(n);
  valid_.emplace(std::string(name), n);
  return true;
}

void ThumbCache::Sweep(const std::function<bool(const std::string& name)>& exists) {
  const int entries = BlockCount() * kEntriesPerBlock;
  // Goes by number, not through valid_, because Free erases from valid_ on the way.
  for (int n = 0; n < entries; ++n)
    if (Valid(n) && !exists(std::string(EntryName(EntryBytes(n))))) Free(n);
}
