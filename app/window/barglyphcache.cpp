#include "window/barglyphcache.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QPixmap>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <climits>
#include <optional>

#include "shell/spliticon.h"

namespace {

constexpr quint32 kMagic = 0x51424732;  // "QBG2"
// Far above any glyph a bar draws: a larger size in the file means it is damaged.
constexpr int kLargestSide = 1024;

// Modification time and size of path, or nothing when it does not exist. Read with stat:
// QFileInfo's times would bring in the time zone files.
QString Stamp(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return QStringLiteral("-");
  return QStringLiteral("%1.%2/%3")
      .arg(info.st_mtim.tv_sec)
      .arg(info.st_mtim.tv_nsec)
      .arg(info.st_size);
}

// Everything the glyphs depend on: the program, Qt, the style, the screen's pixel ratio,
// the icon theme names and every theme in the theme folders (a theme installed, removed
// or updated changes its folder, index or icon cache).
QString EnvironmentKey(const QString& styleName) {
  const QString program = QCoreApplication::applicationFilePath();
  QStringList parts{program,
                    Stamp(program),
                    QString::fromLatin1(qVersion()),
                    styleName,
                    QString::number(qApp->devicePixelRatio()),
                    QIcon::themeName(),
                    QIcon::fallbackThemeName()};
  for (const QString& folder : QIcon::themeSearchPaths() + QIcon::fallbackSearchPaths()) {
    parts << folder << Stamp(folder);
    for (const QString& theme :
         QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
      const QString path = folder + QLatin1Char('/') + theme;
      parts << theme << Stamp(path) << Stamp(path + QStringLiteral("/index.theme"))
            << Stamp(path + QStringLiteral("/icon-theme.cache"));
    }
  }
  return parts.join(QLatin1Char('\n'));
}

bool Stored(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

void WriteImage(QDataStream& out, const QImage& picture) {
  const QImage image = Stored(picture.format())
                           ? picture
                           : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  out << qint32(image.width()) << qint32(image.height()) << qint32(image.format())
      << image.devicePixelRatio();
  for (int y = 0; y < image.height(); ++y)
    out.writeRawData(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 4);
}

std::optional<QImage> ReadImage(QDataStream& in) {
  qint32 width = 0, height = 0, format = 0;
  double ratio = 1;
  in >> width >> height >> format >> ratio;
  if (in.status() != QDataStream::Ok || width < 0 || height < 0 || width > kLargestSide ||
      height > kLargestSide || (width == 0) != (height == 0) ||
      !Stored(static_cast<QImage::Format>(format)) || !(ratio > 0 && ratio <= 16))
    return std::nullopt;
  if (width == 0) return QImage();
  QImage image(width, height, static_cast<QImage::Format>(format));
  if (image.isNull()) return std::nullopt;
  for (int y = 0; y < height; ++y)
    if (in.readRawData(reinterpret_cast<char*>(image.scanLine(y)), width * 4) != width * 4)
      return std::nullopt;
  image.setDevicePixelRatio(ratio);
  return image;
}

// What the file keeps of a glyph: the sizes of all its pictures, and the pictures a request
// of up to the shown size may pick.
struct StoredGlyph {
  QList<QSize> sizes;
  GlyphPictures shown;
};

int Area(const QSize& size) { return size.width() * size.height(); }

// An icon picks for a request the smallest picture that covers its area, or the largest
// there is: up to shown pixels it picks among the pictures up to the first that covers
// shown x shown.
StoredGlyph Keep(const GlyphPictures& pictures, int shown) {
  StoredGlyph glyph;
  int cover = INT_MAX;
  for (const GlyphPicture& picture : pictures) {
    glyph.sizes.append(picture.normal.size());
    if (Area(picture.normal.size()) >= shown * shown)
      cover = std::min(cover, Area(picture.normal.size()));
  }
  for (const GlyphPicture& picture : pictures)
    if (Area(picture.normal.size()) <= cover) glyph.shown.push_back(picture);
  return glyph;
}

std::optional<std::vector<StoredGlyph>> ReadGlyphs(const QString& file, const QString& key,
                                                   int count) {
  QFile source(file);
  if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
  // One read: the pictures are most of the file. It ends with the hash of the rest.
  const QByteArray bytes = source.readAll();
  const qsizetype body = bytes.size() - qsizetype(sizeof(quint64));
  if (body <= 0) return std::nullopt;
  quint64 hash = 0;
  for (qsizetype i = bytes.size() - 1; i >= body; --i) hash = hash << 8 | uchar(bytes.at(i));
  if (hash != qHashBits(bytes.constData(), size_t(body))) return std::nullopt;
  QDataStream in(QByteArray::fromRawData(bytes.constData(), body));
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  QString storedKey;
  qint32 storedCount = 0;
  in >> magic >> storedKey >> storedCount;
  if (in.status() != QDataStream::Ok || magic != kMagic || storedKey != key || storedCount != count)
    return std::nullopt;
  std::vector<StoredGlyph> glyphs(static_cast<size_t>(count));
  for (StoredGlyph& glyph : glyphs) {
    qint32 sizes = 0, shown = 0;
    in >> sizes;
    if (in.status() != QDataStream::Ok || sizes < 0 || sizes > 64) return std::nullopt;
    for (qint32 i = 0; i < sizes; ++i) {
      QSize size;
      in >> size;
      glyph.sizes.append(size);
    }
    in >> shown;
    if (in.status() != QDataStream::Ok || shown < 0 || shown > sizes) return std::nullopt;
    for (qint32 i = 0; i < shown; ++i) {
      std::optional<QImage> normal = ReadImage(in);
      std::optional<QImage> disabled = normal ? ReadImage(in) : std::nullopt;
      if (!disabled) return std::nullopt;
      glyph.shown.push_back({std::move(*normal), std::move(*disabled)});
    }
  }
  if (!in.atEnd()) return std::nullopt;
  return glyphs;
}

void WriteGlyphs(const QString& file, const QString& key, const std::vector<StoredGlyph>& glyphs) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kMagic << key << qint32(glyphs.size());
  for (const StoredGlyph& glyph : glyphs) {
    out << qint32(glyph.sizes.size());
    for (const QSize& size : glyph.sizes) out << size;
    out << qint32(glyph.shown.size());
    for (const GlyphPicture& picture : glyph.shown) {
      WriteImage(out, picture.normal);
      WriteImage(out, picture.disabled);
    }
  }
  if (out.status() != QDataStream::Ok) return;
  quint64 hash = qHashBits(bytes.constData(), size_t(bytes.size()));
  for (size_t i = 0; i < sizeof hash; ++i, hash >>= 8) bytes.append(char(hash & 0xFF));
  if (!QDir().mkpath(QFileInfo(file).path())) return;
  QSaveFile target(file);
  if (target.open(QIODevice::WriteOnly) && target.write(bytes) == bytes.size()) target.commit();
}

}  // namespace

QIcon GlyphIcon(const GlyphPictures& pictures) {
  QIcon icon;
  for (const GlyphPicture& picture : pictures) {
    icon.addPixmap(QPixmap::fromImage(picture.normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(picture.disabled), QIcon::Disabled);
  }
  return icon;
}

QString BarGlyphCacheFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/qob/barglyphs.cache");
}

std::vector<QIcon> CachedBarGlyphs(const QString& file, const QString& styleName, int shown,
                                   int count, const std::function<GlyphPictures(int)>& make) {
  const QString key = EnvironmentKey(styleName);
  std::vector<QIcon> icons;
  if (const std::optional<std::vector<StoredGlyph>> stored = ReadGlyphs(file, key, count)) {
    for (int i = 0; i < count; ++i) {
      const StoredGlyph& glyph = (*stored)[static_cast<size_t>(i)];
      // Larger requests have the glyph drawn again, on the first of them.
      icons.push_back(SplitIcon([shownSet = glyph.shown] { return GlyphIcon(shownSet); }, shown,
                                glyph.sizes, [make, i] { return GlyphIcon(make(i)); }));
    }
    return icons;
  }
  std::vector<StoredGlyph> glyphs;
  for (int i = 0; i < count; ++i) {
    const GlyphPictures pictures = make(i);
    glyphs.push_back(Keep(pictures, shown));
    icons.push_back(GlyphIcon(pictures));
  }
  WriteGlyphs(file, key, glyphs);
  return icons;
}
