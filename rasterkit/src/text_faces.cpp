// FreeType behind one lock: opening and sizing faces, making up bold and italic, and
// rendering glyphs hard-edged.
#include "text_faces.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "text_match.h"

namespace rasterkit {

namespace {

// Slant of a made-up italic: the x shift per unit of height, 16.16 fixed point (about 12°).
constexpr FT_Fixed kObliqueShear = 0x0366A;

std::mutex& TextLock() {
  static std::mutex lock;
  return lock;
}

// Created on first use and kept for the life of the process; use only under TextLock.
struct TextState {
  FT_Library library = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces;
};

TextState& State() {
  static TextState state;
  if (state.library == nullptr && FT_Init_FreeType(&state.library) != 0) {
    state.library = nullptr;
    throw std::runtime_error("Cannot create device context.");
  }
  return state;
}

FT_Face OpenFace(TextState& state, const FontFileRef& file) {
  const auto key = std::make_pair(file.path, file.index);
  if (auto found = state.faces.find(key); found != state.faces.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(state.library, file.path.c_str(), file.index, &face) != 0)
    throw std::runtime_error("Cannot open the font file \"" + file.path + "\"");
  state.faces.emplace(key, face);
  return face;
}

int32_t RoundToPixels(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

// Sizes face to height pixels: scalable faces exactly, bitmap faces to their nearest size.
void SetHeight(FT_Face face, int32_t height) {
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) == 0) return;
  if (face->num_fixed_sizes <= 0) throw std::runtime_error("The font cannot be sized");
  int best = 0;
  for (int i = 1; i < face->num_fixed_sizes; ++i)
    if (std::abs(face->available_sizes[i].height - height) <
        std::abs(face->available_sizes[best].height - height))
      best = i;
  if (FT_Select_Size(face, best) != 0) throw std::runtime_error("The font cannot be sized");
}

FaceMetrics MeasureFace(FT_Face face) {
  const FT_Size_Metrics& size = face->size->metrics;
  FaceMetrics m;
  m.ascent = static_cast<int32_t>((size.ascender + 63) >> 6);
  m.descent = static_cast<int32_t>((-size.descender + 63) >> 6);
  if (!FT_IS_SCALABLE(face)) {
    m.strikeTop = -std::max(1, m.ascent / 3);
    return m;
  }
  // FreeType gives the centre of the underline stroke, below the baseline when negative.
  const FT_Pos underline = FT_MulFix(face->underline_position, size.y_scale);
  const FT_Pos underlineSize = FT_MulFix(face->underline_thickness, size.y_scale);
  m.underlineThickness = std::max(1, RoundToPixels(underlineSize));
  m.underlineTop = RoundToPixels(-underline) - m.underlineThickness / 2;
  // The OS/2 table gives the top of the strike-out stroke above the baseline.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    m.strikeThickness = std::max(1, RoundToPixels(FT_MulFix(os2->yStrikeoutSize, size.y_scale)));
    m.strikeTop = -RoundToPixels(FT_MulFix(os2->yStrikeoutPosition, size.y_scale));
  } else {
    m.strikeThickness = m.underlineThickness;
    m.strikeTop = -std::max(1, m.ascent / 3) - m.strikeThickness / 2;
  }
  return m;
}

// Copies a rendered bitmap as one byte per pixel; grey bitmaps (from bitmap-only faces)
// are cut at half coverage, other kinds draw nothing.
void CopyInk(const FT_Bitmap& bitmap, MonoGlyph& glyph) {
  if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  glyph.width = static_cast<int32_t>(bitmap.width);
  glyph.rows = static_cast<int32_t>(bitmap.rows);
  glyph.ink.assign(static_cast<size_t>(glyph.width) * glyph.rows, 0);
  const ptrdiff_t pitch = bitmap.pitch;
  const uint8_t* first = pitch >= 0 ? bitmap.buffer : bitmap.buffer - pitch * (glyph.rows - 1);
  for (int32_t y = 0; y < glyph.rows; ++y) {
    const uint8_t* row = first + y * pitch;
    uint8_t* out = &glyph.ink[static_cast<size_t>(y) * glyph.width];
    for (int32_t x = 0; x < glyph.width; ++x)
      out[x] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                       : row[x] >= 128;
  }
}

}  // namespace

SelectedFace::SelectedFace(const FontDesc& font) : lock_(TextLock()) {
  TextState& state = State();
  face_ = OpenFace(state, MatchFontFile(font));
  SetHeight(face_, std::clamp(font.height, 1, kMaxFontHeight));
  const bool scalable = FT_IS_SCALABLE(face_);
  emboldened_ = scalable && font.weight >= 600 && !(face_->style_flags & FT_STYLE_FLAG_BOLD);
  const bool slanted = scalable && font.italic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);
  // Faces are shared, so the transform is set on every selection.
  FT_Matrix shear{0x10000, slanted ? kObliqueShear : 0, 0, 0x10000};
  FT_Set_Transform(face_, &shear, nullptr);
  metrics_ = MeasureFace(face_);
}

MonoGlyph SelectedFace::Glyph(char32_t c, bool render) {
  const FT_Int32 flags = FT_LOAD_TARGET_MONO | (FT_IS_SCALABLE(face_) ? FT_LOAD_NO_BITMAP : 0);
  MonoGlyph glyph;
  if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), flags) != 0 &&
      FT_Load_Glyph(face_, 0, flags) != 0)
    return glyph;
  FT_GlyphSlot slot = face_->glyph;
  FT_Pos advance = slot->advance.x;
  if (emboldened_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    const FT_Pos strength = FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&slot->outline, strength, 0);
    advance += strength;
  }
  glyph.advance = RoundToPixels(advance);
  if (!render) return glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
    return glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  CopyInk(slot->bitmap, glyph);
  return glyph;
}

}  // namespace rasterkit
