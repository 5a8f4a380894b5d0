// Texts that come from effect descriptors are found in the language under "~" + text;
// descriptors are 8-bit texts and are read as Latin-1.
#pragma once

#include <QString>
#include <string>

QString TranslateName(const QString& text);
// For the plain catalog: descriptor bytes in, UTF-8 out.
std::string TranslateNameUtf8(const std::string& latin1);
std::string TranslateUtf8(const std::string& key);
inline QString DescriptorText(const std::string& latin1) { return QString::fromLatin1(latin1); }
