/*
 * Turns the library's linked list of formats into dialog filter text, and leads from a filter
 * position or a file name back to a format. The save filter, WritableFormat and FindFormatForFile
 * agree on positions because each skips formats with a zero colourMask and counts the rest from 1
 * in list order; a change to one must be made in the others.
 */
#include "files/formatfilter.h"

#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"

using rasterkit::GFXFile;

namespace {

QStringList Patterns(const GFXFile& format) {
  return QString::fromStdString(format.extensions)
      .toLower()
      .split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString Entry(const QString& name, const QStringList& patterns) {
  return name + QStringLiteral(" (") + patterns.join(QLatin1Char(',')) + QStringLiteral(")|") +
         patterns.join(QLatin1Char(';')) + QLatin1Char('|');
}

}  // namespace

int BuildFormatFilter(QString& target, bool save) {
  target.clear();
  QStringList all;
  int count = 0;
  for (GFXFile* format = GFXFile::Formats(); format; format = format->next) {
    if (save && format->colourMask == 0) continue;
    const QStringList patterns = Patterns(*format);
    target += Entry(QString::fromStdString(format->name), patterns);
    all += patterns;
    ++count;
  }
  // With three formats the "All" entry is the fourth, matching the returned count + 1.
  if (!save) target += Entry(Translate(QStringLiteral("All")), all);
  return count + 1;
}

QStringList DialogFilters(const QString& filterText) {
  const QStringList fields = filterText.split(QLatin1Char('|'));
  QStringList filters;
  // The text ends in "|", so the split leaves an empty last field; the i + 1 test passes over it.
  for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
    QString name = fields[i];
    // Cuts at the last " (", so parentheses inside the format's own name survive.
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    if (open >= 0) name.truncate(open);
    filters << name + QStringLiteral(" (") +
                   fields[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

GFXFile* WritableFormat(int filterIndex) {
  int index = 0;
  for (GFXFile* format = GFXFile::Formats(); format; format = format->next)
    if (format->colourMask != 0 && ++index == filterIndex) return format;
  return nullptr;
}

QString FileExtension(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A "/" after the last dot means the dot is in a folder name: "/a.b/file" has no extension.
  if (dot < 0 || fileName.indexOf(QLatin1Char('/'), dot) >= 0) return QString();
  return fileName.mid(dot);
}

FormatMatch FindFormatForFile(const QString& fileName) {
  return FindFormatForFile(fileName, GFXFile::Formats());
}

FormatMatch FindFormatForFile(const QString& fileName, GFXFile* formats) {
  const QString extension = FileExtension(fileName).toLower();
  // Without this the pattern would be a bare "*".
  if (extension.isEmpty()) return {};
  const QString pattern = QLatin1Char('*') + extension;
  int index = 0;
  for (GFXFile* format = formats; format; format = format->next) {
    if (format->colourMask == 0) continue;
    ++index;
    if (Patterns(*format).contains(pattern)) return {format, index};
  }
  return {};
}

QString DefaultExtension(const GFXFile& format) {
  const QString first = QString::fromStdString(format.extensions).section(QLatin1Char(';'), 0, 0);
  return first.startsWith(QStringLiteral("*.")) ? first.mid(2) : first;
}
