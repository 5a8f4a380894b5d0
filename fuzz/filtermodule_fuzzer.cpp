// libFuzzer target: filter module files (PE32, PE32+, ELF) and the resource records inside
// them, read by the bounded module reader.
#include <cstddef>
#include <cstdint>

#include "filters/modulereader.h"
#include "filters/pifilter.h"
#include "filters/piplparse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteView bytes{data, size};
  ReadModule(bytes);
  // The same bytes as a lone resource, for the record parsers' own edge cases.
  ParsePipl(bytes, PIFourCC("8664"));
  ParsePimi(bytes, 1);
  return 0;
}
