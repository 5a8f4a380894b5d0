// What a gallery is made from: the browsed folder and every choice of the gallery dialog,
// as plain values, so that the build runs without the dialog.
#pragma once

#include <QString>

struct GallerySettings {
  QString imageFolder;  // the folder whose images are published
  int pageWidth = 610;
  int thumbnailWidth = 120, thumbnailHeight = 90;
  bool showImageName = true;
  bool linkToOriginal = true;
  bool fullFit = false;  // thumbnails fill their box, cropping the excess
  int alignment = 2;     // 0 left, 1 right, 2 centre, -1 none chosen
  int horizontalGap = 20, verticalGap = 10;
  bool limitRows = false;
  int rowLimit = 3;
  bool previous = false, next = false;  // navigation images between the pages
  QString previousImage, nextImage;     // full paths of the navigation images
  QString baseName;                     // the pages are baseName + number + extension
  QString extension = QStringLiteral(".htm");
  QString destination;  // empty: the image folder
  QString subfolder;    // below the destination, for thumbnails and copies
};
