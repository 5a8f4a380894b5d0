// libFuzzer target: a packed DIB from outside the program (clipboard, scanner), split and
// decoded as the program does it.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const rasterkit::DibLayout dib = rasterkit::ValidateDib(std::span(data, size));
    rasterkit::TFixedMemoryStream stream(dib.bits.data(), dib.bits.size());
    rasterkit::Buffer image;
    rasterkit::BitmapFromStream(image, dib.header, &stream, nullptr);
  } catch (const std::exception&) {
    // Refused: what the fuzzer looks for are crashes and reads out of bounds.
  }
  return 0;
}
