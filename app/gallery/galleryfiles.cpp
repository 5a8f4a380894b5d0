/*
 * Finds the images of a folder and puts file copies in place for the gallery build. Questions
 * about identity and file type go through one stat helper that follows links, and the copying and
 * listing functions use them to turn away folders, pipes and devices before opening anything.
 * Listing combines two passes: a raw directory read for names that Qt cannot spell, and a Qt
 * listing filtered by extension and then by content. Failures come back as false or as a shorter
 * list, without a message.
 */
#include "gallery/galleryfiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <exception>
#include <memory>

#include "gallery/gallerypage.h"
#include "rasterkit/gfxfiles.h"

using rasterkit::GFXFile;

namespace {

// Fails for a missing file and for a link whose target is gone, so the callers treat both as no
// match.
bool StatOf(const QString& path, struct stat& info) {
  return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

bool HasImageExtension(const std::string& name) {
  try {
    return GFXFile::GetDefaultFormat(name) != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Read from the folder itself, since a listing of decoded names cannot spell them.
QStringList UnreadableImageNames(const QString& folder) {
  QStringList names;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()),
                                                ::closedir);
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const QByteArray raw(entry->d_name);
    const QString name = QString::fromUtf8(raw);
    // Decoding turns invalid bytes into replacement characters, which encode back to different
    // bytes; a name that survives the round trip is valid UTF-8 and is left to the ordinary
    // listing.
    if (name.toUtf8() != raw && HasImageExtension(raw.toStdString())) names << name;
  }
  names.sort();
  return names;
}

}  // namespace

bool SameFile(const QString& a, const QString& b) {
  struct stat first {
  }, second{};
  return StatOf(a, first) && StatOf(b, second) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool IsRegularFile(const QString& path) {
  struct stat info {};
  return StatOf(path, info) && S_ISREG(info.st_mode);
}

bool SameContents(const QString& a, const QString& b) {
  if (!IsRegularFile(a) || !IsRegularFile(b)) return false;
  QFile first(a), second(b);
  // Comparing sizes first settles most differing files without reading them.
  if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
      !second.open(QIODevice::ReadOnly))
    return false;
  constexpr qint64 kChunk = 1 << 16;
  while (!first.atEnd())
    if (first.read(kChunk) != second.read(kChunk)) return false;
  return second.atEnd();
}

bool CopyReplacing(const QString& source, const QString& target) {
  if (!IsRegularFile(source)) return false;
  QFile input(source);
  if (!input.open(QIODevice::ReadOnly)) return false;
  // Named apart from the target, so that the longest names get a temporary too, and
  // behind the prefix the image list never takes up.
  QTemporaryFile output(QFileInfo(target).path() + QLatin1Char('/') +
                        QLatin1String(kThumbnailPrefix) + QStringLiteral("XXXXXX"));
  // From here each early return lets the destructor delete the temporary file, and the target
  // stays untouched until the rename.
  if (!output.open()) return false;
  constexpr qint64 kChunk = 1 << 16;
  while (!input.atEnd()) {
    const QByteArray chunk = input.read(kChunk);
    // An empty chunk alone may just mean the end of the file; with an error set it is a failed
    // read, and going on would put a truncated copy in the target's place.
    if (chunk.isEmpty() && input.error() != QFileDevice::NoError) return false;
    if (output.write(chunk) != chunk.size()) return false;
  }
  // Buffered bytes must reach the file before the rename, while a failed write can still be
  // answered by keeping the old target.
  if (!output.flush()) return false;
  // QTemporaryFile creates its file for the owner alone; this makes the copy readable by others as
  // well (mode 0644).
  output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
  output.close();
  // QFile::rename refuses an existing target, whereas std::rename replaces it in one step; that
  // needs both names on one file system, hence a temporary in the target's own folder.
  if (std::rename(QFile::encodeName(output.fileName()).constData(),
                  QFile::encodeName(target).constData()) != 0)
    return false;
  output.setAutoRemove(false);
  return true;
}

void CreateFolderPath(const QString& path) {
  QString folder = path;
  // With the slash left on, fileName() would be empty and the parents would be skipped. For
  // "/a/b/c/" the call works on "/a/b/c", first recurses to "/a/b" if that is missing, and then
  // makes the last level, as mkdir creates only one.
  if (folder.endsWith(QLatin1Char('/')) && folder.size() > 1) folder.chop(1);
  const QFileInfo info(folder);
  if (!info.fileName().isEmpty()) {
    const QString parent = info.path();
    if (parent != folder && !QFileInfo(parent).isDir()) CreateFolderPath(parent);
  }
  QDir().mkdir(folder);
}

GalleryImageList ListGalleryImages(const QString& folder) {
  GalleryImageList list{{}, UnreadableImageNames(folder)};
  const QDir dir(folder);
  const QStringList names = dir.entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (name.startsWith(QLatin1String(kThumbnailPrefix))) continue;
    const QString path = dir.filePath(name);
    // A pipe or device would block or never end, a folder is no image.
    if (!IsRegularFile(path)) continue;
    const std::string encoded = QFile::encodeName(path).toStdString();
    try {
      // The extension is checked first, so Test opens only files that could be images.
      if (!GFXFile::GetDefaultFormat(encoded) || !GFXFile::Test(encoded, nullptr)) continue;
    } catch (const std::exception&) {
      continue;
    }
    list.images << path;
  }
  return list;
}
