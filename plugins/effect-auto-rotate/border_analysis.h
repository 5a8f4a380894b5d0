// Finding a photograph scanned at a slant on a plain border: the border colour from the
// corners, border points found by walking from the corners, straight lines through them
// and the rectangle they bound.
#pragma once

#include <cstdint>

namespace autorotate {

struct Found {
  bool found;
  double rotation;                // radians
  double width, height;           // of the rectangle, W along the rotation
  double cx, cy;                  // its centre
  int32_t cropWidth, cropHeight;  // the suggested crops: 1 % of W and of H
};

// Analyses the rectangle of the library's record copy through GetSrcPixel. The random
// generator is reset first, so one image always gives the same answer. When `progress`
// is set, each fitted line is reported.
Found AnalyseBorders();

}  // namespace autorotate
