#include "gallery/gallerybuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "files/saveimage.h"
#include "gallery/galleryfiles.h"
#include "gallery/gallerylayout.h"
#include "gallery/gallerypage.h"
#include "rasterkit/gfxfiles.h"
#include "shell/p_udbuf.h"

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
    if (!IsRegularFile(target)) return CopyOutcome::kFailed;
    if (!host.AskReplace(target)) return CopyOutcome::kRefused;
  }
  return CopyReplacing(source, target) ? CopyOutcome::kDone : CopyOutcome::kFailed;
}

// False after reporting what stopped the build (nothing when the user refused).
bool Placed(CopyOutcome outcome, GalleryHost& host) {
  if (outcome == CopyOutcome::kFailed) host.Report(QStringLiteral("GalleryCopyFailed"));
  return outcome == CopyOutcome::kDone;
}

}  // namespace

GalleryResult BuildGallery(GallerySettings& s, GalleryHost& host, bool& thumbnailsStale) {
  GalleryResult result;
  if (LayOutGallery(s.pageWidth, s.thumbnailWidth, s.horizontalGap, 0, 0).cols == 0) {
    host.Report(QStringLiteral("GalleryNoColumns"));
    return result;
  }
  if (s.baseName.contains(QLatin1Char('/')) || s.extension.contains(QLatin1Char('/'))) {
    host.Report(QStringLiteral("ErrCreateHTML"));
    return result;
  }

  s.destination = WithSlash(s.destination.isEmpty() ? s.imageFolder : s.destination);
  while (s.subfolder.startsWith(QLatin1Char('/'))) s.subfolder.remove(0, 1);
  if (!s.subfolder.isEmpty()) s.subfolder = WithSlash(s.subfolder);
  const QString target = s.destination + s.subfolder;
  if (!QFileInfo(target).isDir()) CreateFolderPath(target);
  if (!QFileInfo(target).isDir()) {
    host.Report(QStringLiteral("ErrCreateDir"));
    return result;
  }

  host.SetProgress(0);
  QStringList images = ListGalleryImages(s.imageFolder);
  const int navigationCount = int{s.previous} + int{s.next};
  host.SetProgressMax(static_cast<int>(images.size()) + navigationCount);

  std::vector<GalleryCell> cells;
  const bool copyOriginals = s.linkToOriginal && !SameFile(s.imageFolder, target);
  const rasterkit::GFXSaveParams params = ThumbnailParams();
  int progress = 0;
  for (const QString& path : images) {
    host.SetProgress(++progress);
    const QString name = QFileInfo(path).fileName();
    const QString thumbnail = target + ThumbnailName(name);
    std::optional<GalleryNavImage> size = thumbnailsStale ? std::nullopt : ImageSizeOf(thumbnail);
    if (!size) {
      // A link in the thumbnail's place would have the thumbnail written over its target.
      if (QFileInfo(thumbnail).isSymLink()) QFile::remove(thumbnail);
      UDBuffer work;
      if (LoadThumbnail(work, path, s.thumbnailWidth, s.thumbnailHeight, true, s.fullFit, 0) != 0)
        continue;  // an image that cannot be read leaves the gallery
      rasterkit::GFXSaveParams copy = params;
      if (WriteImageFile(thumbnail, work, &copy, false).result != kImageSaved ||
          !(size = ImageSizeOf(thumbnail))) {
        host.Report(QStringLiteral("ErrSaveImg"));
        return result;
      }
    }
    if (copyOriginals && !Placed(PlaceCopy(path, target + name, host), host)) return result;
    cells.push_back({name, size->width, size->height});
  }
  thumbnailsStale = false;

  GalleryPages pages{s, {}, {}, std::nullopt, std::nullopt};
  const auto navigation = [&](bool wanted, const QString& source,
                              std::optional<GalleryNavImage>& image) {
    if (!wanted) return true;
    host.SetProgress(++progress);
    if (!ImageSizeOf(source)) {
      host.Report(QStringLiteral("ErrOpenImg"));
      return false;
    }
    const QString copy = target + QFileInfo(source).fileName();
    if (!Placed(PlaceCopy(source, copy, host), host)) return false;
    image = ImageSizeOf(copy);
    return image.has_value();
  };
  if (!navigation(s.previous, s.previousImage, pages.previous) ||
      !navigation(s.next, s.nextImage, pages.next))
    return result;

  if (cells.empty()) {
    host.Report(QStringLiteral("GalleryNoImages"));
    return result;
  }
  std::stable_sort(cells.begin(), cells.end(), [](const GalleryCell& a, const GalleryCell& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
  });
  pages.layout = LayOutGallery(s.pageWidth, s.thumbnailWidth, s.horizontalGap,
                               static_cast<int>(cells.size()), s.limitRows ? s.rowLimit : 0);
  pages.cells = std::move(cells);
  for (int n = 1; n <= pages.layout.pages; ++n) {
    QSaveFile page(s.destination + PageFileName(s, n));
    if (!page.open(QIODevice::WriteOnly) || page.write(GalleryPageHtml(pages, n)) < 0 ||
        !page.commit()) {
      host.Report(QStringLiteral("ErrCreateHTML"));
      return result;
    }
  }
  result.built = true;
  result.firstPage = s.destination + PageFileName(s, 1);
  return result;
}
