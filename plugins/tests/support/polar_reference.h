// Reference pieces for the transcriptions of displacement effects: samples along a ray
// from the image centre, and an image whose colours tell where each pixel came from.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "support/fake_host.h"
#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace zdltest {

// The clamped source colour m steps out along table angle i from the centre.
inline uint32_t OnRay(const Case& c, int64_t m, int64_t i) {
  return c.Clamped(c.width() / 2 + ((m * Case::CosTable(i)) >> 9),
                   c.height() / 2 + ((m * Case::SinTable(i)) >> 9)) &
         0xFFFFFF;
}

// Every pixel's colour encodes its own position (x in bits 12-23, y in bits 0-11), flag
// byte 1; up to 4096 x 4096.
inline Image PositionImage(int width, int height) {
  Image image = UniformImage(width, height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.at(x, y) = 0x01000000u | uint32_t(x) << 12 | uint32_t(y);
  }
  return image;
}
inline std::pair<int, int> PositionOf(uint32_t pixel) {
  return {int(pixel >> 12 & 0xFFF), int(pixel & 0xFFF)};
}

// How many pixels of an effect's output on a PositionImage came from farther than one
// pixel away in either direction.
inline int FartherThanOnePosition(const Image& out) {
  int farther = 0;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const auto [sx, sy] = PositionOf(out.at(x, y));
      farther += std::abs(sx - x) > 1 || std::abs(sy - y) > 1;
    }
  }
  return farther;
}

}  // namespace zdltest
