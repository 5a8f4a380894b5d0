// Test support: whether two buffers hold the same pixels, each read from its own origin.
#pragma once

#include "rasterkit/buffer.h"

inline bool SamePixels(const rasterkit::Buffer& a, const rasterkit::Buffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.At(a.left + x, a.top + y) != b.At(b.left + x, b.top + y)) return false;
  return true;
}
