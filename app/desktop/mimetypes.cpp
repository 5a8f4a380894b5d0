/*
 * Maps a file extension to a MIME type, asking the globs of the built-in package before Qt's MIME
 * database. The package is parsed on the first lookup and its table reused afterwards.
 */
#include "desktop/mimetypes.h"

#include <QHash>
#include <QMimeDatabase>
#include <QXmlStreamReader>

#include "desktop/desktopdata.h"

namespace {

// Extension with its dot, lower case -> type, as our package's globs give them.
QHash<QString, QString> PackageGlobs() {
  QHash<QString, QString> globs;
  QXmlStreamReader xml{QByteArray(kMimePackage)};
  // Holds the type of the latest mime-type element, so that the globs following it are filed under
  // it.
  QString type;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    if (xml.name() == QLatin1String("mime-type")) {
      type = xml.attributes().value(QLatin1String("type")).toString();
    } else if (xml.name() == QLatin1String("glob")) {
      const QString pattern = xml.attributes().value(QLatin1String("pattern")).toString();
      // "*.JPG" is stored as ".jpg"; patterns of another shape are skipped.
      if (pattern.startsWith(QLatin1String("*."))) globs.insert(pattern.mid(1).toLower(), type);
    }
  }
  return globs;
}

}  // namespace

QString MimeTypeOfExtension(const QString& ext) {
  static const QHash<QString, QString> kPackageGlobs = PackageGlobs();
  const QString lower = ext.toLower();
  if (!lower.startsWith(QLatin1Char('.')) || lower.size() < 2) return {};
  if (const auto own = kPackageGlobs.constFind(lower); own != kPackageGlobs.cend()) return *own;
  // MatchExtension goes by the name alone, so "file.jpg" need not exist.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file") + lower,
                                                         QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name() : QString();
}
