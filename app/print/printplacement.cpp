/*
 * Turns a print request into the picture's rectangle in printer dots. One scale serves both axes,
 * so proportions hold, and each axis is aligned only after its extent is final, because the offset
 * depends on that size.
 */
#include "print/printplacement.h"

#include <algorithm>
#include <cmath>

namespace {

int Place(int room, int size, PrintAlign align) {
  switch (align) {
    case PrintAlign::Start:
      return 0;
    case PrintAlign::Center:
      // Truncates an odd remainder: 299 dots in 2400 leave 2101, so 1050; a picture larger than
      // the room gets a negative offset.
      return (room - size) / 2;
    case PrintAlign::End:
      return room - size;
  }
  return 0;
}

// trunc(extent * scale - 1), at least one dot and within what an int holds.
int PrintedExtent(int extent, double scale) {
  const double dots = std::trunc(extent * scale - 1);
  return static_cast<int>(std::clamp(dots, 1.0, 1.0e9));
}

}  // namespace

PrintPlacement ComputePrintPlacement(const PrintRequest& r) {
  PrintPlacement placement;
  if (r.imageWidth <= 0 || r.imageHeight <= 0) return placement;
  const double scale = r.stretchToFit
                           ? std::min(static_cast<double>(r.printableWidth) / r.imageWidth,
                                      static_cast<double>(r.printableHeight) / r.imageHeight)
                           : r.zoomPercent * 3 * 0.01;
  placement.width = PrintedExtent(r.imageWidth, scale);
  placement.height = PrintedExtent(r.imageHeight, scale);
  placement.x = Place(r.printableWidth, placement.width, r.horizontal);
  placement.y = Place(r.printableHeight, placement.height, r.vertical);
  return placement;
}
