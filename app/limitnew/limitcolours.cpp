/*
 * Reduces an image to a limited palette and exchanges colours with the palette bar. LimitColors
 * takes its palette from the bar or makes one from the image, which also refills the bar, and then
 * records an undo step before it quantizes the document in place. Palettes are packed three bytes
 * to an entry, red first.
 */
#include "limitnew/limitcolours.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "colours/colourops.h"
#include "colours/hsv.h"
#include "document/p_udbuf.h"
#include "rasterkit/quant.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

constexpr int32_t kMaxEntries = 256;
constexpr int32_t kSortStep = 28;

using Palette = std::array<uint8_t, kMaxEntries * 3>;

uint32_t EntryRgb(const uint8_t* palette, int32_t i) {
  const uint8_t* e = palette + i * 3;
  return static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
}

// Entry b belongs before entry a: clearly brighter, further round the hue circle or more
// saturated.
bool ComesBefore(const Hsv& b, const Hsv& a) {
  // The tests are joined by "or", so two entries can each belong before the other: one brighter by
  // 30, the other more saturated by 30. This is no strict ordering and must not be given to
  // std::sort.
  return b.v - a.v > kSortStep || b.h - a.h > kSortStep || b.s - a.s > kSortStep;
}

uint32_t KeyColour(const Settings& settings, const LimitColorsChoice& choice) {
  return choice.keepBackground ? SwapColorBytes(settings.BgndCol) & 0xFFFFFF : rasterkit::kNoKey;
}

// The adaptive palette goes to the palette bar, sorted; returns the number of entries
// made from the image.
int32_t PutAdaptivePalette(Program& program, UDBuffer& doc, Palette& palette,
                           const LimitColorsChoice& choice) {
  const uint32_t key = KeyColour(program.settings, choice);
  const int32_t made = rasterkit::CreatePalette(doc, palette.data(), choice.limit, key, nullptr);
  program.units.Call<op::SetPaletteSize>(FastPaletteSize(choice.limit), false);
  const int32_t cells = std::min(program.settings.PaletteCount, kMaxEntries);
  // Only this copy is sorted; the caller quantizes with the entries in the order CreatePalette
  // gave them.
  Palette shown = palette;
  // With a kept background the sort starts at entry 1, so that the key colour stays in entry 0.
  SortPaletteByHsv(shown.data(), cells, key == rasterkit::kNoKey ? 0 : 1);
  for (int32_t i = 0; i < cells; ++i)
    program.units.Call<op::SetPaletteEntry>(i, EntryRgb(shown.data(), i));
  return made;
}

// The palette bar's colours; the number of entries they fill.
int32_t TakeFastPalette(UnitHub& units, Palette& palette) {
  const std::vector<int32_t> colours = units.Call<op::PaletteColors>();
  // Palette has room for 256 entries, so further colours of the bar are dropped.
  const auto count = static_cast<int32_t>(std::min<size_t>(colours.size(), kMaxEntries));
  for (int32_t i = 0; i < count; ++i) {
    const auto rgb = static_cast<uint32_t>(colours[static_cast<size_t>(i)]);
    palette[static_cast<size_t>(i) * 3] = static_cast<uint8_t>(rgb >> 16);
    palette[static_cast<size_t>(i) * 3 + 1] = static_cast<uint8_t>(rgb >> 8);
    palette[static_cast<size_t>(i) * 3 + 2] = static_cast<uint8_t>(rgb);
  }
  return count;
}

}  // namespace

int32_t FastPaletteSize(int32_t n) {
  const int32_t step = n <= 16 ? 2 : n <= 32 ? 8 : 16;
  // Rounds up to the next multiple of step: 17 gives 24, 33 gives 48 and 234 gives 240.
  return (n + step - 1) / step * step;
}

void SortPaletteByHsv(uint8_t* palette, int32_t count, int32_t first) {
  std::array<Hsv, kMaxEntries> hsv;
  count = std::min(count, kMaxEntries);
  for (int32_t i = 0; i < count; ++i) hsv[static_cast<size_t>(i)] = RgbToHsv(EntryRgb(palette, i));
  // Bubble sort with a fixed number of passes, so it ends even where ComesBefore contradicts
  // itself. The hsv values are swapped along with the palette bytes to stay in step with them.
  for (int32_t k = count - 1; k > first; --k) {
    for (int32_t i = first; i < k; ++i) {
      if (!ComesBefore(hsv[static_cast<size_t>(i) + 1], hsv[static_cast<size_t>(i)])) continue;
      std::swap(hsv[static_cast<size_t>(i)], hsv[static_cast<size_t>(i) + 1]);
      std::swap_ranges(palette + i * 3, palette + i * 3 + 3, palette + (i + 1) * 3);
    }
  }
}

bool LimitColors(Program& program, UDBuffer& doc, const LimitColorsChoice& choice) {
  Palette palette{};
  int32_t entries = 0;
  if (choice.operation == LimitOperation::UseFastPalette) {
    // Only the colours the palette bar holds: the zeroed entries behind them would add
    // black to the image.
    entries = std::min(choice.limit, TakeFastPalette(program.units, palette));
  } else {
    entries = PutAdaptivePalette(program, doc, palette, choice);
  }
  // An empty palette counts as success: the image stays as it is and no undo step is recorded.
  if (choice.operation == LimitOperation::CreateFastPaletteOnly || entries <= 0) return true;

  // The step has to be recorded while doc still holds the old pixels. On failure the image is
  // untouched, but an adaptive palette has already gone to the palette bar.
  if (!program.units.Call<op::RecordUndo>(doc, QStringLiteral("LimitCols"), -1, 0, 0, 0))
    return false;
  rasterkit::Quantize(doc, palette.data(), entries, KeyColour(program.settings, choice),
                      choice.dither, nullptr, 0);
  ++doc.changeCount;
  program.units.Call<op::InvalidateView>();
  return true;
}
