// What a decoder fuzz target does with one input, shared with the test that replays the
// regression fixtures: the format's test, fresh loads of the first and the second image,
// and a load clipped into a small buffer, each from memory. Refusals are no fault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

inline void ExerciseDecoder(GFXFile& format, const uint8_t* data, size_t size) {
  uint8_t palette[768];
  GFXFileDesc desc;
  desc.palette = palette;
  try {
    TMemoryStream stream(data, size);
    format.TestStream(&stream, &desc);
  } catch (const EStreamError&) {
  }
  auto load = [&](Buffer& image, int imageNumber) {
    try {
      TMemoryStream stream(data, size);
      GFXtra32 extra;
      format.LoadStream(image, &stream, imageNumber, &extra, &desc);
    } catch (const EStreamError&) {
    }
  };
  Buffer first, second, clipped;
  load(first, 0);
  load(second, 1);
  clipped.Alloc({5, 3});
  load(clipped, 0);
}

}  // namespace rasterkit
