// BuildGallery: writes a gallery of a folder's images: a thumbnail of every image, copies
// of the images, the navigation images and the pages that show them.
#pragma once

#include <QString>
#include <QStringList>

#include "gallery/gallerysettings.h"

class Program;

// What the build asks of whoever runs it: progress, messages and questions.
class GalleryHost {
 public:
  virtual ~GalleryHost() = default;
  virtual void SetProgressMax(int /*max*/) {}
  virtual void SetProgress(int /*position*/) {}
  // A failure the build stopped at, as a message key.
  virtual void Report(const QString& /*messageKey*/) {}
  // Images left out because their names are not valid UTF-8; the build goes on.
  virtual void ReportUnreadableNames(const QStringList& /*names*/) {}
  // Whether a file that is no part of this gallery may be replaced.
  virtual bool AskReplace(const QString& /*fileName*/) { return false; }
};

struct GalleryResult {
  bool built = false;  // every page written
  QString firstPage;   // the page to show, when built
};

// Makes the gallery settings describe. The folders are completed as they are used (the
// image folder for an empty destination, a final "/" on destination and subfolder).
// Thumbnails are made when thumbnailsStale is set or a thumbnail is missing; the flag is
// cleared once they all exist. Source images are only ever read: a copy is skipped where
// its target is the source itself, and a file that is no earlier copy of the same image is
// replaced only when the host agrees.
GalleryResult BuildGallery(Program& program, GallerySettings& settings, GalleryHost& host,
                           bool& thumbnailsStale);
