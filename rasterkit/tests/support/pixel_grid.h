// Test helper: buffers with their own coordinates filled with known or random pixels, whole
// pixel snapshots for comparison, and the plain per-channel mean of four samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "rasterkit/buffer.h"

namespace rasterkit {

namespace testsupport {

// A w x h buffer whose pixels are numbered from (x0, y0): a view on the memory of `block`.
struct PlacedBuffer {
  Buffer block;
  Buffer view;
  PlacedBuffer(int w, int h, int x0 = 0, int y0 = 0) {
    block.Alloc(Pair<int>(w, h));
    view.Alloc(Pair<int>(w, h), block.pixels, block.stride);
    view.left = x0;
    view.top = y0;
    view.right = x0 + w - 1;
    view.bottom = y0 + h - 1;
  }
};

inline void FillRandom(Buffer& b, std::mt19937& rng, uint32_t mask = 0x00FFFFFF) {
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) b.At(x, y) = static_cast<uint32_t>(rng()) & mask;
}

// Row-major copy of every pixel, for comparing whole buffers.
inline std::vector<uint32_t> Pixels(const Buffer& b) {
  std::vector<uint32_t> out;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) out.push_back(b.At(x, y));
  return out;
}

inline void SetPixels(Buffer& b, const std::vector<uint32_t>& pixels) {
  size_t i = 0;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) b.At(x, y) = pixels[i++];
}

// Rounded mean of each colour channel taken one at a time; top byte 0.
inline uint32_t MeanOfFour(const uint32_t (&q)[4]) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = 2;
    for (uint32_t v : q) sum += (v >> shift) & 0xFF;
    out |= (sum / 4) << shift;
  }
  return out;
}

}  // namespace testsupport

}  // namespace rasterkit
