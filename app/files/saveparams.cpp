#include "files/saveparams.h"

#include <iterator>

#include "rasterkit/gfxfiles.h"
#include "shell/settings.h"

using rasterkit::EInvalidImage;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;

namespace {

// Whether the save dialog offers a depth for the format (its colour-depth mask).
bool Offers(const GFXFile& format, int depth) { return (format.colourMask >> (depth - 1)) & 1; }

// The depth button the save dialog checks: walk up from the document's depth to the
// first depth offered, then down from 24; 1 bit when nothing else is left, 0 (none) for
// depths above 24.
int PreselectedDepth(const GFXFile& format, int depth) {
  if (depth == 1) {
    if (Offers(format, 1)) return 1;
    depth = 4;
  }
  const int upwards[] = {4, 8, 15, 16};
  for (size_t i = 0; i < std::size(upwards); ++i) {
    if (depth > upwards[i]) continue;
    if (Offers(format, upwards[i])) return upwards[i];
    depth = i + 1 < std::size(upwards) ? upwards[i + 1] : 24;
  }
  const int downwards[] = {24, 16, 15, 8, 4};
  for (size_t i = 0; i < std::size(downwards); ++i) {
    if (depth != downwards[i]) continue;
    if (Offers(format, downwards[i])) return downwards[i];
    depth = i + 1 < std::size(downwards) ? downwards[i + 1] : 1;
  }
  return depth == 1 ? 1 : 0;
}

bool PaletteDepth(int depth) { return depth == -1 || (depth >= 1 && depth <= 8); }

}  // namespace

GFXSaveParams PreselectedSaveParams(const GFXFile& format, const GFXSaveParams& document) {
  GFXSaveParams params;
  if (document.grey && format.greyMask != 0) {
    params.bitsPerPixel = 8;
    params.grey = true;
  } else if (document.bitsPerPixel == 0 || (document.bitsPerPixel == -1 && (format.colourMask & 0xFF) != 0)) {
    // Without depth buttons to correct it, the format's highest depth, or a depth chosen
    // by the colours, stays what it is rather than becoming 16 colours.
    params.bitsPerPixel = document.bitsPerPixel;
  } else {
    params.bitsPerPixel = static_cast<int8_t>(PreselectedDepth(format, document.grey ? 8 : document.bitsPerPixel));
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

bool AutoReloadWanted(const GFXFile* format, const GFXSaveParams& params) {
  return Prefs().AutoReload &&
         (DepthToWrite(format, params) < 24 || (format && format->quality > 0));
}
