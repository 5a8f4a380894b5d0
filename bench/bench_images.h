// Benchmark inputs: a 24-megapixel photo-like picture (smooth shading with sensor noise),
// a flat-colour screenshot (windows, bars and text-like strokes) and a smooth plasma of
// sines, as RGB bytes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace benchimages {

inline constexpr int kWidth = 6000;
inline constexpr int kHeight = 4000;

// The photo at another size: the same shading and noise, drawn over more or fewer pixels.
inline std::vector<uint8_t> Photo(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  std::mt19937 rng(1);
  size_t i = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int base =
            (x * (c + 2) / 47 + y * (3 - c) / 31 + ((x / 200 + y / 150) % 5) * 20) % 256;
        rgb[i++] = static_cast<uint8_t>(std::clamp(base + static_cast<int>(rng() % 9) - 4, 0, 255));
      }
  return rgb;
}

inline std::vector<uint8_t> Photo() { return Photo(kWidth, kHeight); }

inline std::vector<uint8_t> Screenshot() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  const uint32_t colours[6] = {0xF0F0F0, 0x2B5797, 0xFFFFFF, 0x202020, 0xD4D0C8, 0x3C8D2F};
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint32_t c = colours[((x / 640) + (y / 480)) % 3 == 0 ? 4 : 2];
      if (y % 480 < 28) c = colours[1];
      if ((x % 640) > 40 && (x % 640) < 600 && (y % 24) < 12 && ((x * 7 + y * 3) / 5) % 4 == 0)
        c = colours[3];
      rgb[i++] = static_cast<uint8_t>(c >> 16);
      rgb[i++] = static_cast<uint8_t>(c >> 8);
      rgb[i++] = static_cast<uint8_t>(c);
    }
  return rgb;
}

// Smooth interference of sines: long runs of small filtered differences.
inline std::vector<uint8_t> Plasma() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  size_t i = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const double v = std::sin(x / 97.0) + std::sin(y / 61.0) + std::sin((x + y) / 143.0) +
                       std::sin(std::hypot(x - 3000.0, y - 2000.0) / 211.0);
      for (int c = 0; c < 3; ++c)
        rgb[i++] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(v * 3.14159 / 2 + c * 2.1));
    }
  return rgb;
}

}  // namespace benchimages
