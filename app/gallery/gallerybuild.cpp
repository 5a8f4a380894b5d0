#include "gallery/gallerybuild.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "document/p_udbuf.h"
#include "files/saveimage.h"
#include "gallery/galleryfiles.h"
#include "gallery/gallerylayout.h"
#include "gallery/gallerypage.h"
#include "rasterkit/gfxfiles.h"
#include "shell/program.h"

using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;

namespace {

QString WithSlash(const QString& folder) {
  return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The size of an image file; nothing when it is no readable image.
std::optional<GalleryNavImage> ImageSizeOf(const QString& path) {
  GFXFileDesc desc;
  try {
    if (!IsRegularFile(path) || !GFXFile::Test(QFile::encodeName(path).toStdString(), &desc) ||
        desc.width <= 0 || desc.height <= 0)
      return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return GalleryNavImage{QFileInfo(path).fileName(), desc.width, desc.height};
}

rasterkit::GFXSaveParams ThumbnailParams() {
  rasterkit::GFXSaveParams params;
  params.bitsPerPixel = 24;
  params.quality = 75;
  params.interlaced = true;
  return params;
}

enum class CopyOutcome { kDone, kRefused, kFailed };

// Puts a copy of source at target unless target is the source itself or already holds
// the same bytes; any other file there is replaced only when the host agrees.
CopyOutcome PlaceCopy(const QString& source, const QString& target, GalleryHost& host) {
  if (SameFile(source, target) || SameContents(source, target)) return CopyOutcome::kDone;
  if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
    if (!QFileInfo(target).isSymLink() && !IsRegularFile(target)) return CopyOutcome::kFailed;
    if (!host.AskReplace(target)) return CopyOutcome::kRefused;
  }
  return CopyReplacing(source, target) ? CopyOutcome::kDone : CopyOutcome::kFailed;
}

// False after reporting what stopped the build (nothing when the user refused).
bool Placed(CopyOutcome outcome, GalleryHost& host) {
  if (outcome == CopyOutcome::kFailed) host.Report(QStringLiteral("GalleryCopyFailed"));
  return outcome == CopyOutcome::kDone;
}

// Completes the folders as the pages name them and creates the target folder (destination
// and subfolder); false after reporting.
bool PrepareFolders(GallerySettings& s, GalleryHost& host) {
  if (LayOutGallery(s.pageWidth, s.thumbnailWidth, s.horizontalGap, 0, 0).cols == 0) {
    host.Report(QStringLiteral("GalleryNoColumns"));
    return false;
  }
  if (s.baseName.contains(QLatin1Char('/')) || s.extension.contains(QLatin1Char('/'))) {
    host.Report(QStringLiteral("ErrCreateHTML"));
    return false;
  }
  s.destination = WithSlash(s.destination.isEmpty() ? s.imageFolder : s.destination);
  while (s.subfolder.startsWith(QLatin1Char('/'))) s.subfolder.remove(0, 1);
  if (!s.subfolder.isEmpty()) s.subfolder = WithSlash(s.subfolder);
  const QString target = s.destination + s.subfolder;
  if (!QFileInfo(target).isDir()) CreateFolderPath(target);
  if (QFileInfo(target).isDir()) return true;
  host.Report(QStringLiteral("ErrCreateDir"));
  return false;
}

// The thumbnail of image path in target, made unless one is there and may be kept; its size,
// or nothing when the image cannot be read. Raises nothing; a thumbnail that cannot be
// written is reported through written.
std::optional<GalleryNavImage> PlaceThumbnail(Program& program, const GallerySettings& s,
                                              const QString& path, const QString& thumbnail,
                                              bool keep, bool& written) {
  written = true;
  if (keep)
    if (auto size = ImageSizeOf(thumbnail)) return size;
  // A link in the thumbnail's place would have the thumbnail written over its target.
  if (QFileInfo(thumbnail).isSymLink()) QFile::remove(thumbnail);
  UDBuffer work;
  if (LoadThumbnail(work, path, s.thumbnailWidth, s.thumbnailHeight, true, s.fullFit, 0) != 0)
    return std::nullopt;
  rasterkit::GFXSaveParams params = ThumbnailParams();
  auto size = WriteImageFile(program, thumbnail, work, &params, false).result == kImageSaved
                  ? ImageSizeOf(thumbnail)
                  : std::nullopt;
  written = size.has_value();
  return size;
}

// The copy of a navigation image in target and its size; false after reporting.
bool PlaceNavigationImage(const QString& source, const QString& target, GalleryHost& host,
                          std::optional<GalleryNavImage>& image) {
  const QString copy = target + QFileInfo(source).fileName();
  if (!ImageSizeOf(source)) {
    host.Report(QStringLiteral("ErrOpenImg"));
    return false;
  }
  if (!Placed(PlaceCopy(source, copy, host), host)) return false;
  image = ImageSizeOf(copy);
  if (!image) host.Report(QStringLiteral("GalleryCopyFailed"));
  return image.has_value();
}

bool WritePages(const GalleryPages& pages, GalleryHost& host) {
  for (int n = 1; n <= pages.layout.pages; ++n) {
    QSaveFile page(pages.settings.destination + PageFileName(pages.settings, n));
    if (!page.open(QIODevice::WriteOnly) || page.write(GalleryPageHtml(pages, n)) < 0 ||
        !page.commit()) {
      host.Report(QStringLiteral("ErrCreateHTML"));
      return false;
    }
  }
  return true;
}

}  // namespace

GalleryResult BuildGallery(Program& program, GallerySettings& s, GalleryHost& host,
                           bool& thumbnailsStale) {
  if (!PrepareFolders(s, host)) return {};
  const QString target = s.destination + s.subfolder;
  host.SetProgress(0);
  const GalleryImageList list = ListGalleryImages(s.imageFolder);
  const QStringList& images = list.images;
  if (!list.unreadable.isEmpty()) host.ReportUnreadableNames(list.unreadable);
  host.SetProgressMax(static_cast<int>(images.size()) + int{s.previous} + int{s.next});

  GalleryPages pages{s, {}, {}, std::nullopt, std::nullopt};
  const bool copyOriginals = s.linkToOriginal && !SameFile(s.imageFolder, target);
  int progress = 0;
  for (const QString& path : images) {
    host.SetProgress(++progress);
    const QString name = QFileInfo(path).fileName();
    bool written = true;
    const auto size =
        PlaceThumbnail(program, s, path, target + ThumbnailName(name), !thumbnailsStale, written);
    if (!written) {
      host.Report(QStringLiteral("ErrSaveImg"));
      return {};
    }
    if (!size) continue;  // an image that cannot be read leaves the gallery
    if (copyOriginals && !Placed(PlaceCopy(path, target + name, host), host)) return {};
    pages.cells.push_back({name, size->width, size->height});
  }
  thumbnailsStale = false;
  if (pages.cells.empty()) {
    host.Report(QStringLiteral("GalleryNoImages"));
    return {};
  }

  if (s.previous) {
    host.SetProgress(++progress);
    if (!PlaceNavigationImage(s.previousImage, target, host, pages.previous)) return {};
  }
  if (s.next) {
    host.SetProgress(++progress);
    if (!PlaceNavigationImage(s.nextImage, target, host, pages.next)) return {};
  }

  std::stable_sort(pages.cells.begin(), pages.cells.end(),
                   [](const GalleryCell& a, const GalleryCell& b) {
                     return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                   });
  pages.layout = LayOutGallery(s.pageWidth, s.thumbnailWidth, s.horizontalGap,
                               static_cast<int>(pages.cells.size()), s.limitRows ? s.rowLimit : 0);
  if (!WritePages(pages, host)) return {};
  return {true, s.destination + PageFileName(s, 1)};
}
