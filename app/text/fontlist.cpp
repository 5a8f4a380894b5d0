// Font families through fontconfig.
#include "text/fontlist.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace {

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

QString FamilyOf(const FcPattern* pattern) {
  FcChar8* family = nullptr;
  // Index 0 takes the first of the family names a font may carry. The string still belongs to the
  // pattern, so it is copied into a QString before the caller lets the pattern go.
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) != FcResultMatch) return {};
  return QString::fromUtf8(reinterpret_cast<const char*>(family));
}

}  // namespace

QStringList ScreenFontFamilies() {
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  // An empty pattern matches every font; the object set limits the answer to the family field.
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(
      FcObjectSetBuild(FC_FAMILY, nullptr), &FcObjectSetDestroy);
  if (!pattern || !fields) return {};
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(nullptr, pattern.get(), fields.get()), &FcFontSetDestroy);
  QStringList families;
  if (!fonts) return families;
  for (int i = 0; i < fonts->nfont; ++i) {
    const QString family = FamilyOf(fonts->fonts[i]);
    if (!family.isEmpty()) families.append(family);
  }
  families.sort(Qt::CaseInsensitive);
  // This comparison heeds case although the sort does not, so names differing only in case both
  // stay.
  families.removeDuplicates();
  return families;
}

QString MatchFontFamily(const QString& family) {
  PatternPtr pattern(FcPatternCreate(), &FcPatternDestroy);
  if (!pattern) return {};
  const QByteArray name = family.toUtf8();
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
  // Both substitutions must run before the match: the first applies the configured aliases, the
  // second fills in what the pattern leaves open.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
  return match ? FamilyOf(match.get()) : QString();
}
