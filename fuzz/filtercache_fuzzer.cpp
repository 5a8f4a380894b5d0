// libFuzzer target: the filter description cache file.
#include <cstddef>
#include <cstdint>

#include "filters/filtercache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ParseCacheFile(data, size);
  return 0;
}
