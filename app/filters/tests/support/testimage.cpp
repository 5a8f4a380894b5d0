// Test image construction.
#include "support/testimage.h"

TestImage::TestImage(int32_t width, int32_t height, uint32_t seed)
    : pixels(size_t(width) * size_t(height)) {
  uint32_t state = seed;
  for (uint32_t& p : pixels) {
    state = state * 1664525u + 1013904223u;
    // Random colour; now and then the transparent flag, which filters must leave alone.
    p = (state >> 8) | ((state & 0x70) == 0x10 ? 0x01000000u : 0u);
  }
  image = {pixels.data(), width, width, height};
}

TestImage::TestImage(const TestImage& other) : pixels(other.pixels) {
  // The view must point into this object's own vector; copying other.image whole would leave it on
  // the other image's pixels.
  image = {pixels.data(), other.image.stride, other.image.width, other.image.height};
}

void TestImage::Select(const HostRect& b, uint32_t flag) {
  const double cx = (b.left + b.right) / 2.0, cy = (b.top + b.bottom) / 2.0;
  // The edges are inclusive, hence the + 1: columns 3 to 19 give centre 11 and radius 8.5, and a
  // single pixel gets 0.5 instead of a division by zero.
  const double rx = (b.right - b.left + 1) / 2.0, ry = (b.bottom - b.top + 1) / 2.0;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) {
      const double dx = (x - cx) / rx, dy = (y - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) pixels[size_t(y) * size_t(image.width) + size_t(x)] |= flag;
    }
}
