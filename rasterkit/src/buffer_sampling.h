// Pixel arithmetic shared by the resampling operations of Buffer: the no-key marker,
// the choice of supersampling and the average of four samples.
#pragma once

#include <cstdint>

namespace rasterkit {

namespace sampling {

inline constexpr uint32_t kNoKey = 0xFFFFFFFF;

// Rounded mean of red, green and blue, with red and blue summed side by side in one word;
// the top byte of the result is 0.
inline uint32_t Average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const uint32_t rb = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF) + 0x020002;
  const uint32_t g = (a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00) + 0x200;
  return ((rb >> 2) & 0xFF00FF) | ((g >> 2) & 0xFF00);
}

// A key source pixel lets the destination's current pixel take its place.
inline uint32_t Keyed(uint32_t sample, uint32_t key, uint32_t behind) {
  return sample == key && key != kNoKey ? behind : sample;
}

}  // namespace sampling

}  // namespace rasterkit
