// The font families the system offers, through fontconfig, and which of them serves a
// family name that is not installed.
#pragma once

#include <QString>
#include <QStringList>

// Every family name of the installed fonts, sorted, without repeats.
QStringList ScreenFontFamilies();
// The installed family fontconfig chooses for family (its substitutes and aliases
// applied); empty when fontconfig finds nothing.
QString MatchFontFamily(const QString& family);
