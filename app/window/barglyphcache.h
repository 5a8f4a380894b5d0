// The function bar's button glyphs kept between runs: finding them in the icon theme or the
// style and fading their disabled forms costs more than the rest of the window's making,
// and the result changes only with the program, Qt, the style and the icon themes.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

// A glyph in one size, with the form it shows disabled.
struct GlyphPicture {
  QImage normal, disabled;
};
using GlyphPictures = std::vector<GlyphPicture>;

// The icon that shows pictures: each in its own size, normal and disabled.
QIcon GlyphIcon(const GlyphPictures& pictures);

// Where the glyphs are kept for the user.
QString BarGlyphCacheFile();

// The icons of count glyphs, each drawing what GlyphIcon(make(index)) draws. The pictures
// a request of up to shown pixels may pick come from file when it was written by this
// program for the same Qt, style (styleName) and icon themes; otherwise make draws them
// all and file is written anew. A larger request has its glyph drawn again on the first
// one. A file that cannot be read or written only costs the drawing.
std::vector<QIcon> CachedBarGlyphs(const QString& file, const QString& styleName, int shown,
                                   int count, const std::function<GlyphPictures(int)>& make);
