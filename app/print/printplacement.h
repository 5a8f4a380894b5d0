// Where the image goes on the printed page: its size in printer dots from the zoom or the
// stretch to fit, and its place from the horizontal and vertical position choices.
#pragma once

enum class PrintAlign { Start, Center, End };  // left/top, centre, right/bottom

struct PrintPlacement {
  int x = 0, y = 0, width = 0, height = 0;  // printer dots from the printable area's corner
};

struct PrintRequest {
  int printableWidth = 0, printableHeight = 0;  // dots
  int imageWidth = 0, imageHeight = 0;          // pixels
  bool stretchToFit = false;
  int zoomPercent = 100;  // 3 dots per pixel at 100 %
  PrintAlign horizontal = PrintAlign::Center, vertical = PrintAlign::Center;
};

// A zoomed image keeps one dot less than its exact size, as the page always has; an image
// that would shrink to nothing keeps one dot.
PrintPlacement ComputePrintPlacement(const PrintRequest& request);
