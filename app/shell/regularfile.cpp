// Settings-named files read through the image-file layer's input stream (see regularfile.h).
#include "shell/regularfile.h"

#include <QFile>
#include <algorithm>

#include "rasterkit/gfxfiles.h"

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit) {
  try {
    rasterkit::GFXFile::TInputStream in(QFile::encodeName(path).toStdString());
    // The buffer takes the smaller of file size and limit, a negative limit counting as 0: 100
    // bytes with limit 40 gives 40.
    QByteArray bytes(std::min<qint64>(in.Size(), std::max<qint64>(limit, 0)), Qt::Uninitialized);
    // Drops the uninitialized tail when the read returns less.
    bytes.truncate(static_cast<qsizetype>(in.Read(bytes.data(), bytes.size())));
    return bytes;
  } catch (const rasterkit::EStreamError&) {
    return std::nullopt;
  }
}
