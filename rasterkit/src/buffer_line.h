// Clipping and stepping of straight lines with a 32-bit fraction accumulator, shared by
// Buffer::Line and Buffer::CopyLine.
#pragma once

#include <cstdint>

#include "rasterkit/geometry.h"

namespace rasterkit {

// The part of a line that lies inside a clip rectangle: its first pixel, the number of
// pixels, and the accumulator state there.
struct LineRun {
  int32_t x = 0, y = 0;  // first pixel inside the clip rectangle
  int64_t count = 0;     // pixels inside
  uint32_t acc = 0, frac = 0;
  int32_t majorDx = 0, majorDy = 0;  // step along the major axis
  int32_t minorDx = 0, minorDy = 0;  // extra step when the accumulator carries
};

// Clips the line a-b (neither horizontal nor vertical) to clip, keeping exactly the pixels
// the unclipped line has there. False when none is inside.
bool ClipLine(Pair<int> a, Pair<int> b, const Rect& clip, LineRun& run);

// Calls plot() for every pixel of run and step(carry) between consecutive pixels, where
// carry tells that the minor coordinate moves as well.
template <class Plot, class Step>
void WalkLine(const LineRun& run, Plot plot, Step step) {
  uint32_t acc = run.acc;
  for (int64_t i = 1;; ++i) {
    plot();
    if (i == run.count) return;
    const uint32_t before = acc;
    acc += run.frac;
    step(acc < before);
  }
}

}  // namespace rasterkit
