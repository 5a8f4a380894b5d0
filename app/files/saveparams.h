// The save parameters Save As takes for a format from the document's last ones, and the
// rule that decides whether a save is read back into its window (setting AutoReload).
#pragma once

struct Settings;
namespace rasterkit {
class GFXFile;
struct GFXSaveParams;
}  // namespace rasterkit

// The depth button the save dialog checks for a document of depth (-1 adaptive and 0
// count as 4): the first depth the format offers walking up from it, else walking down
// from 24; depths above 16 start at 24. 0 when the format offers none of 1, 4, 8, 15,
// 16 and 24.
int PreselectedDepth(const rasterkit::GFXFile& format, int depth);

// Parameters for saving a document as `format`: the depth the save dialog preselects
// (the document's depth, else the nearest one the format offers, upwards first; grey
// when the document is grey and the format has grey depths; 0 = the format's highest
// when the document's depth is above 24 or is itself 0; the adaptive depth where the
// format has palette depths), the quality and dither last used with the
// format, the document's colour limit, its transparency with palette depths and its
// interlacing where the format has it. The format itself follows from the file name.
rasterkit::GFXSaveParams PreselectedSaveParams(const rasterkit::GFXFile& format,
                                               const rasterkit::GFXSaveParams& document);

// The depth a save with params writes in format (params' own when the format is null
// or cannot write them); the adaptive depth is -1.
int DepthToWrite(const rasterkit::GFXFile* format, const rasterkit::GFXSaveParams& params);

// AutoReload is on and the file will hold less than the image: a depth below 24 bits, or
// a format with a quality setting. A null format has no quality setting.
bool AutoReloadWanted(const Settings& settings, const rasterkit::GFXFile* format,
                      const rasterkit::GFXSaveParams& params);
