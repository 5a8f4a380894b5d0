/*
 * Works out the gallery grid with integer arithmetic alone.
 */
#include "gallery/gallerylayout.h"

GalleryLayout LayOutGallery(int pageWidth, int thumbnailWidth, int gap, int imageCount,
                            int rowLimit) {
  GalleryLayout layout;
  const int cellWidth = thumbnailWidth + gap;
  if (cellWidth <= 0 || pageWidth < cellWidth || imageCount < 0) return layout;
  layout.cols = pageWidth / cellWidth;
  if (rowLimit > 0) {
    layout.rows = rowLimit;
    const long long perPage = static_cast<long long>(rowLimit) * layout.cols;
    // Rounds up in 64 bits, as rows times columns may exceed int: 25 images at 12 per page give
    // (25 + 11) / 12 = 3 pages.
    layout.pages = static_cast<int>((imageCount + perPage - 1) / perPage);
  } else {
    layout.rows = (imageCount + layout.cols - 1) / layout.cols;
    layout.pages = 1;
  }
  return layout;
}
