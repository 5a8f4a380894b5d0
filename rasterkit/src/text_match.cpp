// Font files for font descriptions, through fontconfig; matches are remembered.
#include "text_match.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace rasterkit {

namespace {

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// Initialisation of the function's static happens on the first call and is serialised by the
// language, so later calls reuse the same configuration.
FcConfig* Config() {
  // Loaded once and kept: the application's own configuration, never a changed one.
  static FcConfig* const config = FcInitLoadConfigAndFonts();
  // A failed load is kept too: the static stays null, so each later call throws again without
  // another attempt.
  if (config == nullptr) throw std::runtime_error("Cannot create device context.");
  return config;
}

FontFileRef Match(const FontDesc& font) {
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  if (!pattern) throw std::bad_alloc();
  if (!font.family.empty())
    FcPatternAddString(pattern.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font.family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                      FcWeightFromOpenType(std::clamp(font.weight, 1, 1000)));
  FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfig* config = Config();
  // Both substitutions must precede FcFontMatch, which expects a pattern with the configured
  // aliases and the defaults filled in.
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(config, pattern.get(), &result), &FcPatternDestroy);
  FcChar8* file = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
    throw std::runtime_error("No font found for \"" + font.family + "\"");
  // The string belongs to the match pattern, so it is copied into ref before that pattern is
  // destroyed on return.
  FontFileRef ref{reinterpret_cast<const char*>(file), 0};
  // The result is ignored on purpose of the default: a pattern without an index leaves face 0.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &ref.index);
  return ref;
}

}  // namespace

FontFileRef MatchFontFile(const FontDesc& font) {
  if (!font.family.empty() && font.family.front() == '/') return {font.family, 0};
  // The map has no lock of its own and relies on the caller's text lock. A Match that throws
  // stores nothing, so the same description is searched for again next time.
  static std::map<std::tuple<std::string, int32_t, bool>, FontFileRef> matches;
  const auto key = std::make_tuple(font.family, font.weight, font.italic);
  if (auto found = matches.find(key); found != matches.end()) return found->second;
  const FontFileRef ref = Match(font);
  matches.emplace(key, ref);
  return ref;
}

}  // namespace rasterkit
