// Arbitrary bytes as one format's file, read from memory: the format's test, fresh loads
// of the first and the second image, and a load clipped into a small buffer. Built once
// per decoder listed in fuzz/decoders; FUZZ_FORMAT names the format object.
#include <cstdint>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {
GFXFile& FUZZ_FORMAT();
}  // namespace rasterkit

using namespace rasterkit;

namespace {

void TestCatching(const uint8_t* data, size_t size) {
  TMemoryStream stream(data, size);
  uint8_t palette[768];
  GFXFileDesc desc;
  desc.palette = palette;
  try {
    FUZZ_FORMAT().TestStream(&stream, &desc);
  } catch (const EStreamError&) {
    // Tests answer rather than throw; a refusal is still no fault.
  }
}

void LoadCatching(Buffer& image, const uint8_t* data, size_t size, int imageNumber) {
  TMemoryStream stream(data, size);
  GFXtra32 extra;
  uint8_t palette[768];
  GFXFileDesc desc;
  desc.palette = palette;
  try {
    FUZZ_FORMAT().LoadStream(image, &stream, imageNumber, &extra, &desc);
  } catch (const EStreamError&) {
    // A refused file is the expected outcome for most inputs.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TestCatching(data, size);
  Buffer first;
  LoadCatching(first, data, size, 0);
  Buffer second;
  LoadCatching(second, data, size, 1);
  Buffer clipped;
  clipped.Alloc({5, 3});
  LoadCatching(clipped, data, size, 0);
  return 0;
}
