// Arbitrary bytes as a DIB handed over in one memory block (a scanner's image, clipboard
// data): the layout is checked, and what passes is decoded from inside the block only.
#include <cstdint>
#include <vector>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly the input's size, so that reading past the block is caught.
  const std::vector<uint8_t> block(data, data + size);
  try {
    const rasterkit::DibLayout layout = rasterkit::ValidateDib(block);
    if (layout.header.data() < block.data() ||
        layout.bits.data() + layout.bits.size() > block.data() + block.size())
      __builtin_trap();
    rasterkit::TMemoryStream bits(layout.bits.data(), layout.bits.size());
    rasterkit::Buffer image;
    rasterkit::BitmapFromStream(image, layout.header, &bits, nullptr);
  } catch (const rasterkit::EStreamError&) {
    // Refused or damaged: what a hostile block must come to.
  }
  return 0;
}
