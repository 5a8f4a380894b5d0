/*
 * Expands the header and footer texts in one pass from left to right, so an ampersand inside an
 * inserted file name is never read as a field.
 */
#include "print/pagefields.h"

#include <QLocale>

QString ExpandPageFields(const QString& text, const PageFieldValues& values) {
  QString result;
  const QLocale locale;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A final "&" has no character after it, so it is copied here and the ++i below stays within
    // the text.
    if (text[i] != QLatin1Char('&') || i + 1 == text.size()) {
      result += text[i];
      continue;
    }
    const QChar field = text[++i];
    switch (field.unicode()) {
      case 'f':
        result += values.fileName;
        break;
      case 'd':
        result += locale.toString(values.when.date(), QLocale::ShortFormat);
        break;
      case 't':
        result += locale.toString(values.when.time(), QLocale::ShortFormat);
        break;
      case 'p':
        result += QString::number(values.page);
        break;
      case 'n':
        result += QString::number(values.pages);
        break;
      default:
        result += field;
    }
  }
  return result;
}
