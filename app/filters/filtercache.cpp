// Reading, looking up and writing the description cache.
#include "filters/filtercache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "filters/byteview.h"
#include "filters/filterkey.h"

namespace {

// Keeps filter descriptions in a file so that unchanged modules need not be read again. Loaded
// entries start out unused; FindEntry and AddEntry mark the ones in use, and Write, which the
// destructor calls, saves only those, so the rest drop out. An entry counts only while the
// module's size and time equal its stamp. FindEntry remembers its last match, so repeated calls
// with one module path go through that module's entries in turn.
constexpr size_t kMaxText = 0xFFFF;

bool ReadText(ByteView data, uint64_t& at, std::string& text) {
  uint16_t length = 0;
  // The position moves only once the whole text is known to be there.
  if (!data.U16(at, length) || !data.Has(at + 2, length)) return false;
  text.assign(reinterpret_cast<const char*>(data.data + at + 2), length);
  at += 2 + length;
  return true;
}

void PutText(std::string& out, const std::string& text) {
  // The length is stored in two bytes, so longer text is cut at 65,535 bytes to keep the following
  // fields readable.
  const size_t n = std::min(text.size(), kMaxText);
  out += char(n & 0xFF);
  out += char(n >> 8);
  out.append(text, 0, n);
}

void PutInt(std::string& out, int32_t value) {
  const auto v = uint32_t(value);
  for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}

}  // namespace

bool ModuleFileStamp(const std::string& path, int32_t& size, int32_t& time) {
  std::error_code error;
  const auto bytes = std::filesystem::file_size(path, error);
  if (error) return false;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return false;
  // The modification time stands in for the creation time, which not every file system
  // keeps; any change to the module moves it.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(written.time_since_epoch()).count();
  // Only the low 32 bits are kept, so a file of 4 GiB plus 10 bytes is stamped 10. The stamp is
  // compared for equality and never used as a real size.
  size = int32_t(uint32_t(bytes));
  time = int32_t(uint32_t(uint64_t(seconds)));
  return true;
}

std::list<FileDesc> ParseCacheFile(const uint8_t* bytes, size_t size) {
  std::list<FileDesc> entries;
  const ByteView data{bytes, size};
  uint64_t at = 0;
  for (;;) {
    FileDesc e;
    uint32_t fileSize = 0, time = 0;
    // An empty key or an entry cut short ends the reading; the complete entries before it are
    // kept.
    if (!ReadText(data, at, e.key) || e.key.empty()) break;
    if (!ReadText(data, at, e.category) || !ReadText(data, at, e.name)) break;
    if (!data.U32(at, fileSize) || !data.U32(at + 4, time)) break;
    at += 8;
    e.size = int32_t(fileSize);
    e.ctime = int32_t(time);
    entries.push_back(std::move(e));
  }
  return entries;
}

CacheFiles::CacheFiles(std::string fileName)
    : fileName_(std::move(fileName)), lastMatch_(entries_.end()) {
  std::ifstream in(fileName_, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  for (const FileDesc& e : ParseCacheFile(bytes.data(), bytes.size())) Append(e);
}

CacheFiles::~CacheFiles() { Write(); }

void CacheFiles::Append(const FileDesc& entry) {
  entries_.push_back(entry);
  entries_.back().used = false;
}

bool CacheFiles::FindEntry(std::string& path, std::string& category, std::string& name) {
  auto it = entries_.begin();
  // path is input and output: a match replaces it with the entry's key, so the caller must pass
  // the module path again to get the next entry. List iterators survive insertions, so AddEntry in
  // between does not upset lastMatch_.
  if (path == lastPath_ && lastMatch_ != entries_.end()) {
    it = std::next(lastMatch_);
  } else {
    lastPath_ = path;
    lastMatch_ = entries_.end();
  }
  for (; it != entries_.end(); ++it) {
    if (SplitFilterKey(it->key).module != path) continue;
    int32_t size = 0, time = 0;
    const bool stamped = ModuleFileStamp(path, size, time);
    if (stamped && size == it->size && time == it->ctime) {
      it->used = true;
      lastMatch_ = it;
      category = it->category;
      name = it->name;
      path = it->key;
      return true;
    }
    // Changed: forget everything known about the module; reading it again adds back
    // what it still holds.
    const std::string module = path;
    // A module that can't be stamped, such as a deleted one, ends up here too. The removal
    // destroys the element at it, so the loop can't go on, and the remembered position has to be
    // reset.
    entries_.remove_if(
        [&module](const FileDesc& e) { return SplitFilterKey(e.key).module == module; });
    lastPath_.clear();
    lastMatch_ = entries_.end();
    return false;
  }
  return false;
}

void CacheFiles::AddEntry(const std::string& key, const std::string& category,
                          const std::string& name) {
  for (FileDesc& e : entries_) {
    if (e.key != key) continue;
    e.category = category;
    e.name = name;
    e.used = true;
    return;
  }
  FileDesc e{key, category, name, true, 0, 0};
  // If the stamp fails, size and time stay 0.
  ModuleFileStamp(SplitFilterKey(key).module, e.size, e.ctime);
  // At the front, the new entry is not met by a lookup that continues from lastMatch_.
  entries_.push_front(std::move(e));
}

bool CacheFiles::Write() const {
  std::string out;
  for (const FileDesc& e : entries_) {
    if (!e.used) continue;
    PutText(out, e.key);
    PutText(out, e.category);
    PutText(out, e.name);
    PutInt(out, e.size);
    PutInt(out, e.ctime);
  }
  std::error_code error;
  const std::filesystem::path target(fileName_);
  // Nothing to keep and nothing kept before: no file, not even an empty one.
  if (out.empty() && !std::filesystem::exists(target, error)) return true;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
  // Writing to a temporary file and renaming it leaves the old cache whole if writing fails; the
  // random suffix keeps two running processes from sharing one temporary file.
  const std::string temporary = fileName_ + ".tmp" + std::to_string(std::random_device{}());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(out.data(), std::streamsize(out.size()));
    // Buffered bytes may reach the disk only on closing, so the stream is tested again afterwards.
    file.close();
    if (!file) {
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::filesystem::rename(temporary, target, error);
  if (!error) return true;
  std::filesystem::remove(temporary, error);
  return false;
}
