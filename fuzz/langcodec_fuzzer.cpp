// libFuzzer target: a language file from anywhere (the Language setting names it), decoded
// whole; the decoder must refuse what is malformed within bounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/langcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeLanguageFile(std::span<const uint8_t>(data, size));
  return 0;
}
