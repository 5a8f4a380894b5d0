// Test images for the filter host: deterministic pixel words with flag bits, and the
// selection flag set inside an ellipse.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/hosttypes.h"

struct TestImage {
  std::vector<uint32_t> pixels;
  HostImage image;

  TestImage(int32_t width, int32_t height, uint32_t seed = 1);
  TestImage(const TestImage& other);
  TestImage& operator=(const TestImage&) = delete;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(image.width) + size_t(x)]; }
  // Marks the pixels inside the ellipse that fills the rectangle with the flag.
  void Select(const HostRect& bounds, uint32_t flag);
};

// Channel helpers: red, green, blue of a pixel word.
inline int Red(uint32_t p) { return p >> 16 & 0xFF; }
inline int Green(uint32_t p) { return p >> 8 & 0xFF; }
inline int Blue(uint32_t p) { return p & 0xFF; }
