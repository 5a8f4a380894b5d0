// The "~" translation of descriptor texts.
#include "effects/effectnames.h"

#include "shell/lang.h"

QString TranslateName(const QString& text) {
  // A prefix to the descriptor's text, not a message key of its own.
  const QString key = QLatin1Char('~') + text;
  QString translated = Translate(key);
  if (translated.startsWith(QLatin1Char('~'))) translated.remove(0, 1);
  return translated;
}

std::string TranslateNameUtf8(const std::string& latin1) {
  return TranslateName(DescriptorText(latin1)).toStdString();
}

std::string TranslateUtf8(const std::string& key) {
  return Translate(QString::fromStdString(key)).toStdString();
}
