// The "~" translation of descriptor texts.
#include "effects/effectnames.h"

#include "shell/lang.h"

QString TranslateName(const QString& text) {
  QString translated = Translate(QStringLiteral("~") + text);
  if (translated.startsWith(QLatin1Char('~'))) translated.remove(0, 1);
  return translated;
}

std::string TranslateNameUtf8(const std::string& latin1) {
  return TranslateName(DescriptorText(latin1)).toStdString();
}

std::string TranslateUtf8(const std::string& key) { return Translate(QString::fromStdString(key)).toStdString(); }
