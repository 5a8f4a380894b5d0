// Arbitrary bytes as one format's file, read from memory. Built once per decoder listed in
// fuzz/decoders; FUZZ_FORMAT names the format object.
#include <cstdint>

#include "decoder_exercise.h"

namespace rasterkit {
GFXFile& FUZZ_FORMAT();
}  // namespace rasterkit

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rasterkit::ExerciseDecoder(rasterkit::FUZZ_FORMAT(), data, size);
  return 0;
}
