#include "files/saveparams.h"

#include <iterator>

#include "rasterkit/gfxfiles.h"
#include "shell/settings.h"

using rasterkit::EInvalidImage;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;

namespace {

bool PaletteDepth(int depth) { return depth == -1 || (depth >= 1 && depth <= 8); }

}  // namespace

int PreselectedDepth(const GFXFile& format, int depth) {
  const auto offers = [&format](int bits) { return ((format.colourMask >> (bits - 1)) & 1) != 0; };
  if (depth == 1) {
    if (offers(1)) return 1;
    depth = 4;
  }
  const int upwards[] = {4, 8, 15, 16};
  for (size_t i = 0; i < std::size(upwards); ++i) {
    if (depth > upwards[i]) continue;
    if (offers(upwards[i])) return upwards[i];
    depth = i + 1 < std::size(upwards) ? upwards[i + 1] : 24;
  }
  // Depths above 16 have no button of their own but True Color; the walk down from it
  // ends on the highest depth the format offers, never on one it lacks.
  for (const int bits : {24, 16, 15, 8, 4, 1})
    if (offers(bits)) return bits;
  return 0;
}

GFXSaveParams PreselectedSaveParams(const GFXFile& format, const GFXSaveParams& document) {
  GFXSaveParams params;
  if (document.grey && format.greyMask != 0) {
    params.bitsPerPixel = 8;
    params.grey = true;
  } else if (document.bitsPerPixel == 0 ||
             (document.bitsPerPixel == -1 && (format.colourMask & 0xFF) != 0)) {
    // Without depth buttons to correct it, the format's highest depth, or a depth chosen
    // by the colours, stays what it is rather than becoming 16 colours.
    params.bitsPerPixel = document.bitsPerPixel;
  } else {
    // Above 24 bits the format's highest depth serves best without a dialog to ask.
    const int depth = document.grey ? 8 : document.bitsPerPixel;
    params.bitsPerPixel = static_cast<int8_t>(depth > 24 ? 0 : PreselectedDepth(format, depth));
  }
  if (format.quality > 0) params.quality = format.params.quality;
  params.dither = format.params.dither;
  params.colours = document.colours > 0 ? document.colours : 0;
  params.transparency = document.transparency && PaletteDepth(params.bitsPerPixel) && !params.grey;
  params.interlaced = document.interlaced && format.interlace;
  return params;
}

int DepthToWrite(const GFXFile* format, const GFXSaveParams& params) {
  if (!format) return params.bitsPerPixel;
  GFXSaveParams completed = params;
  try {
    format->CompleteParams(completed);
  } catch (const EInvalidImage&) {
    return params.bitsPerPixel;
  }
  return completed.bitsPerPixel;
}

bool AutoReloadWanted(const Settings& settings, const GFXFile* format, const GFXSaveParams& params) {
  return settings.AutoReload &&
         (DepthToWrite(format, params) < 24 || (format && format->quality > 0));
}
