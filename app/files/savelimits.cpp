#include "files/savelimits.h"

#include "rasterkit/gfxfiles.h"

using rasterkit::GFXFile;

namespace {

constexpr int64_t kWord = 0xFFFF;  // an unsigned 16-bit header field

// Formats whose headers keep width and height in 16-bit fields, named by their first
// extension. The other writable formats have 32-bit fields, and the library's own image
// limit is the tighter one for them.
struct SizeLimit {
  const char* firstExtension;
  int64_t maxWidth, maxHeight;
};
constexpr SizeLimit kLimits[] = {
    {".FRM", kWord, kWord}, {".PCX", kWord, kWord}, {".IFF", kWord, kWord},
    {".GIF", kWord, kWord}, {".TGA", kWord, kWord}, {".JPG", kWord, kWord},
};

}  // namespace

bool FormatHoldsImage(const GFXFile& format, int bitsPerPixel, int64_t width, int64_t height) {
  if (width < 1 || height < 1) return false;
  const std::string first = format.FirstExtension();
  for (const SizeLimit& limit : kLimits) {
    if (first != limit.firstExtension) continue;
    int64_t maxWidth = limit.maxWidth;
    // PCX lines of 8 and 24 bits take one byte per pixel and plane, padded to an even
    // count that the 16-bit bytes-per-line field must hold.
    if (first == ".PCX" && bitsPerPixel != 1 && bitsPerPixel != 4) maxWidth = kWord - 1;
    return width <= maxWidth && height <= limit.maxHeight;
  }
  return true;
}
