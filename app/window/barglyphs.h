// Glyphs the function bar draws itself where the style offers none that shows the command:
// the fallbacks for desktops whose icon theme lacks the freedesktop icon.
#pragma once

#include <QIcon>

enum class BarGlyph { Printer, Scanner, CloseAll, WebPage };

// The glyph in 16 and 32 pixels.
QIcon DrawBarGlyph(BarGlyph glyph);
