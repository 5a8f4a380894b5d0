// How many thumbnails a gallery page holds across and down, and how many pages it takes.
#pragma once

struct GalleryLayout {
  int cols = 0;  // 0: the page is narrower than one thumbnail with its gap
  int rows = 0;  // per page
  int pages = 0;
};

// cols = pageWidth / (thumbnailWidth + gap). With a row limit (rowLimit > 0) every page has
// that many rows and the images fill as many pages as they need; without one, all images
// share one page. With cols 0 nothing is laid out.
GalleryLayout LayOutGallery(int pageWidth, int thumbnailWidth, int gap, int imageCount,
                            int rowLimit);
