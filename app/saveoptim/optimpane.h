// One pane of the save optimizer: its settings, the colour depths a file type offers, the
// save parameters a pane writes with, and the text a preset stores for it.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace rasterkit {
class GFXFile;
struct GFXSaveParams;
}  // namespace rasterkit

inline constexpr int kOptimPanes = 4;
inline constexpr int kDepthGrey = -8;      // 8-bit grey
inline constexpr int kDepthAdaptive = -1;  // the colours choose the depth
inline constexpr int kDefaultColourLimit = 234;

struct OptimPane {
  int typeIndex = -1;  // position in the type list; -1: the pane was never set up
  int depthIndex = 0;  // position in the type's depth list
  bool limitOn = false;
  int limit = kDefaultColourLimit;
  bool dither = false;
  bool transparency = false;
  bool interlaced = true;
  int quality = 75;
};

// What a pane starts with: the JPEG type (at jpegIndex), qualities 75, 65, 55 and 45.
OptimPane DefaultPane(int pane, int jpegIndex);

struct DepthEntry {
  const char* key;  // language key of the entry's text
  int code;         // bits per pixel, kDepthGrey or kDepthAdaptive
};
// The depth entries a format offers, in list order.
std::vector<DepthEntry> OfferedDepths(const rasterkit::GFXFile& format);
// The code of the format's entry at depthIndex; its first entry's for a position it lacks.
int DepthCodeAt(const rasterkit::GFXFile& format, int depthIndex);
// The position of code among the format's entries: a code that is no fixed depth stands
// for adaptive; a depth the format does not offer gives 0.
int DepthIndexOf(const rasterkit::GFXFile& format, int code);

// The parameters a pane's preview is saved with (format by the file's extension).
rasterkit::GFXSaveParams PaneSaveParams(int depthCode, const OptimPane& pane);

// A preset's value for one pane: "Type@depth@limit
// flag@limit@dither@transparency@interlace@quality".
struct PresetPane {
  QString typeName;
  int depthCode = 24;
  OptimPane settings;  // typeIndex and depthIndex unused
};
QString FormatPresetPane(const PresetPane& pane);
// Null for text that is not a type name followed by exactly seven decimal integers; the
// limit and the quality are brought into their ranges.
std::optional<PresetPane> ParsePresetPane(const QString& text);
