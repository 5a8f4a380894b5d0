// The largest image each writable format can describe in its header, checked before a
// save touches any file.
#pragma once

#include <cstdint>

namespace rasterkit {
class GFXFile;
}

// True when the format's header fields can hold a width x height image written with
// bitsPerPixel (0: the format's highest depth; -1: a depth chosen by the colours).
bool FormatHoldsImage(const rasterkit::GFXFile& format, int bitsPerPixel, int64_t width,
                      int64_t height);
