// The writers that choose a variant from the target file's name (".RLE", ".LBM") ask it here.
#pragma once

#include "rasterkit/stream.h"

namespace rasterkit {

// True when stream is an image file being written whose name ends in `ending` (compared
// without regard to case, ending given in upper case).
bool OutputNameEndsWith(TStream* stream, const char* ending);

}  // namespace rasterkit
