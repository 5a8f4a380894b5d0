// The HTML of one gallery page, and the names the pages use for the files they refer to.
// File names reach the page only percent-encoded (in links and sources) or HTML-escaped
// (as text), so that any name gives a working link and nothing else.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "gallery/gallerylayout.h"
#include "gallery/gallerysettings.h"

// An image on the pages: its file name and its thumbnail's size.
struct GalleryCell {
  QString name;
  int width = 0, height = 0;
};

// A navigation image: its file name in the image subfolder and its size.
struct GalleryNavImage {
  QString name;
  int width = 0, height = 0;
};

struct GalleryPages {
  GallerySettings settings;  // with the folders as the build completed them
  GalleryLayout layout;
  std::vector<GalleryCell> cells;  // in page order
  std::optional<GalleryNavImage> previous, next;
};

// The thumbnail of an image file: the image's whole name, so that images differing only
// in their extension keep apart, behind a prefix the image list never takes up. A name
// too long for that within a file name keeps its beginning and adds a hash of the whole
// name; such thumbnail names are longer than any unhashed one, so no two images share one.
QString ThumbnailName(const QString& imageName);
inline constexpr char kThumbnailPrefix[] = "~^~";
// The file of page n (1-based): base name + n + extension.
QString PageFileName(const GallerySettings& settings, int page);

// A relative URL of a file below the page's folder: each folder of the path and the file
// name percent-encoded (as the file system spells them), joined by "/".
QByteArray RelativeUrl(const QString& folders, const QString& fileName);
// Text with the characters that HTML gives a meaning escaped.
QByteArray EscapeHtml(const QString& text);

// The bytes of page n (1-based), lines ending in CR LF.
QByteArray GalleryPageHtml(const GalleryPages& pages, int page);
