/*
 * Translates a pane's settings between the forms they take: list positions, depth codes, save
 * parameters and preset text. The depth list is rebuilt from the format's masks on each call, and
 * both lookups go through it, so position and code agree for one format. Presets carry the code
 * instead of the position, which differs between formats.
 */
#include "saveoptim/optimpane.h"

#include <QStringList>
#include <algorithm>
#include <bit>

#include "rasterkit/gfxfiles.h"

using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;

OptimPane DefaultPane(int pane, int jpegIndex) {
  OptimPane settings;
  settings.typeIndex = jpegIndex;
  settings.quality = 75 - 10 * pane;
  return settings;
}

std::vector<DepthEntry> OfferedDepths(const GFXFile& format) {
  const uint32_t mask = format.colourMask;
  // Bit n - 1 of the mask stands for n bits per pixel, so 24 tests bit 23.
  auto bit = [mask](int bits) { return ((mask >> (bits - 1)) & 1) != 0; };
  std::vector<DepthEntry> entries;
  if (bit(24)) entries.push_back({"SOTC", 24});
  if (bit(16)) entries.push_back({"SOHC16", 16});
  if (bit(15)) entries.push_back({"SOHC15", 15});
  if (bit(8)) entries.push_back({"SO256", 8});
  if (bit(4)) entries.push_back({"SO16", 4});
  if (format.greyMask != 0) entries.push_back({"SOGS", kDepthGrey});
  if (bit(1)) entries.push_back({"SOMC", 1});
  // Adaptive needs a choice among depths 1 to 8: mask 0x89 (1, 4 and 8) offers it, 0x80 alone does
  // not.
  if (std::popcount(mask & 0xFFu) > 1) entries.push_back({"SOAD", kDepthAdaptive});
  return entries;
}

int DepthCodeAt(const GFXFile& format, int depthIndex) {
  const std::vector<DepthEntry> entries = OfferedDepths(format);
  if (entries.empty()) return 24;
  const bool inside = depthIndex >= 0 && depthIndex < static_cast<int>(entries.size());
  return entries[inside ? depthIndex : 0].code;
}

int DepthIndexOf(const GFXFile& format, int code) {
  constexpr int kFixed[] = {1, 4, 8, 15, 16, 24, kDepthGrey};
  // A code such as 2 becomes adaptive here, and ends at position 0 if the format has no adaptive
  // entry.
  if (std::find(std::begin(kFixed), std::end(kFixed), code) == std::end(kFixed))
    code = kDepthAdaptive;
  const std::vector<DepthEntry> entries = OfferedDepths(format);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].code == code) return static_cast<int>(i);
  return 0;
}

GFXSaveParams PaneSaveParams(int depthCode, const OptimPane& pane) {
  GFXSaveParams params;
  params.grey = depthCode == kDepthGrey;
  // Adaptive passes through as -1; grey is sent as 8 bits plus the flag.
  params.bitsPerPixel = static_cast<int8_t>(params.grey ? 8 : depthCode);
  // Clamped before narrowing, since 300 would wrap to 44 in a uint8_t.
  params.quality = static_cast<uint8_t>(std::clamp(pane.quality, 1, 100));
  params.interlaced = pane.interlaced;
  params.colours = static_cast<int16_t>(pane.limitOn ? std::clamp(pane.limit, 2, 256) : 0);
  params.dither = pane.dither ? 1 : 0;
  params.transparency = pane.transparency;
  return params;
}

QString FormatPresetPane(const PresetPane& pane) {
  const OptimPane& s = pane.settings;
  QStringList fields{pane.typeName};
  // This order is the file format: ParsePresetPane reads the numbers back by position.
  for (int value : {pane.depthCode, int{s.limitOn}, s.limit, int{s.dither}, int{s.transparency},
                    int{s.interlaced}, s.quality})
    fields << QString::number(value);
  return fields.join(QLatin1Char('@'));
}

std::optional<PresetPane> ParsePresetPane(const QString& text) {
  const QStringList fields = text.split(QLatin1Char('@'));
  // Empty fields survive the split, so a missing number still counts here and is then refused by
  // toInt.
  if (fields.size() != 8 || fields[0].isEmpty()) return std::nullopt;
  int numbers[7];
  for (int i = 0; i < 7; ++i) {
    bool ok = false;
    numbers[i] = fields[i + 1].toInt(&ok);
    if (!ok) return std::nullopt;
  }
  PresetPane pane;
  pane.typeName = fields[0];
  pane.depthCode = numbers[0];
  OptimPane& s = pane.settings;
  s.limitOn = numbers[1] != 0;
  s.limit = std::clamp(numbers[2], 2, 256);
  s.dither = numbers[3] != 0;
  s.transparency = numbers[4] != 0;
  s.interlaced = numbers[5] != 0;
  s.quality = std::clamp(numbers[6], 1, 100);
  return pane;
}
