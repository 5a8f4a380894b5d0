/*
 * Does the optimizer's view arithmetic in whole percents and pixels, without keeping state.
 */
#include "saveoptim/optimzoom.h"

#include <algorithm>
#include <cstdint>

int InitialOptimZoom(int width, int height) {
  if (width < 1 || height < 1) return 100;
  const int64_t fit =
      std::min(int64_t{100} * kPaneWidth4 / width, int64_t{100} * kPaneHeight / height);
  const int zoom = static_cast<int>(std::clamp<int64_t>(fit, kMinOptimZoom, kMaxOptimZoom));
  // A 1000 x 500 image fits at 17, the smaller of 17 and 37, and opens at 10.
  return zoom < 100 ? zoom / 10 * 10 : zoom / 100 * 100;
}

int ZoomedIn(int zoom) {
  if (zoom >= kMaxOptimZoom) return zoom;
  return zoom + (zoom < 100 ? 10 : 100);
}

int ZoomedOut(int zoom) {
  if (zoom <= kMinOptimZoom) return zoom;
  // At exactly 100 the step is 10 down but 100 up.
  return zoom - (zoom <= 100 ? 10 : 100);
}

int ShownZoom(int zoom, int width, int height) {
  return width < 4 || height < 4 ? std::max(zoom, 100) : zoom;
}

int PanOffset(int offset, int shown, int pane) {
  if (shown <= pane) return (pane - shown) / 2;
  return std::clamp(offset, pane - shown, 0);
}
