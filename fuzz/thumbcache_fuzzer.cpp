// libFuzzer target: the browser's folder thumbnail cache, read from a file someone else
// wrote: opened, the first block's entries looked up with their own names and stamps (so
// that hits read thumbnails), a thumbnail stored, swept and closed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "browser/thumbcache.h"
#include "rasterkit/buffer.h"

namespace {

int64_t Le32(const uint8_t* p) {
  return static_cast<int64_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStore store(std::vector<uint8_t>(data, data + size));
  ThumbCache cache;
  if (!cache.Open(store)) return 0;
  for (size_t at = 0; at + ThumbCache::kEntryBytes <= size && at < 128 * ThumbCache::kEntryBytes;
       at += ThumbCache::kEntryBytes) {
    const uint8_t* entry = data + at;
    const std::string name(reinterpret_cast<const char*>(entry + 1),
                           strnlen(reinterpret_cast<const char*>(entry + 1), 259));
    const FileStamp stamp{
        int64_t{static_cast<int8_t>(entry[257])} * (int64_t{1} << 32) + Le32(entry + 260),
        int64_t{entry[258]} << 32 | Le32(entry + 264)};
    rasterkit::Buffer thumb;
    int width = 0, height = 0;
    cache.Lookup(name, stamp, thumb, width, height);
  }
  rasterkit::Buffer thumb;
  thumb.Alloc(rasterkit::Pair<int>(7, 5));
  thumb.Box(thumb.Bounds(), 0x123456);
  cache.Store("fuzz.png", {1, 2}, thumb, 7, 5);
  cache.Sweep([](const std::string& name) { return name.size() % 2 == 0; });
  cache.Close();
  return 0;
}
