// The gamma test patterns: the solid centre and the dithered frame, pixel by pixel at
// the views' size, and the 16.16 gammas the bars give each channel.
#include <gtest/gtest.h>

#include <array>

#include "prefs/gammapatterns.h"

namespace {

TEST(GammaOfBars, FixedPointPerChannel) {
  const struct {
    int grey, red, green, blue;
    uint32_t r, g, b;
  } kCases[] = {
      {180, -20, 0, 20, 0x1999A, 0x1CCCD, 0x20000},  // 1.6, 1.8, 2.0
      {90, -20, 20, 0, 0xB333, 0x1199A, 0xE666},     // 0.7, 1.1, 0.9
      {400, 20, -20, 0, 0x43333, 0x3CCCD, 0x40000},  // 4.2, 3.8, 4.0
  };
  for (const auto& c : kCases) {
    const ChannelGammas gammas = GammaOfBars(c.grey, c.red, c.green, c.blue);
    EXPECT_EQ(gammas.red, c.r) << c.grey << " " << c.red;
    EXPECT_EQ(gammas.green, c.g) << c.grey << " " << c.green;
    EXPECT_EQ(gammas.blue, c.b) << c.grey << " " << c.blue;
  }
}

// 69 x 48: the middle half is rows 12..36 and columns 17..51, both ends included.
TEST(DrawGammaPattern, SolidMiddleHalfInAFullAndZeroCheckerboard) {
  for (const uint32_t mask : {0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu}) {
    rasterkit::Buffer pattern;
    pattern.Alloc({kGammaPatternWidth, kGammaPatternHeight});
    DrawGammaPattern(pattern, mask);
    int solid = 0, full = 0, zero = 0;
    for (int y = 0; y < kGammaPatternHeight; ++y)
      for (int x = 0; x < kGammaPatternWidth; ++x) {
        const uint32_t pixel = pattern.At(x, y);
        solid += pixel == (0x7F7F7F & mask);
        full += pixel == mask;
        zero += pixel == 0;
      }
    EXPECT_EQ(solid, 25 * 35) << std::hex << mask;
    EXPECT_EQ(full + zero, 69 * 48 - 25 * 35) << std::hex << mask;
    EXPECT_EQ(full - zero, 1) << std::hex << mask;  // one more even square than odd

    const struct {
      int x, y;
      uint32_t expected;
    } kPixels[] = {
        {0, 0, mask},
        {1, 0, 0},
        {0, 1, 0},
        {68, 47, 0},
        {17, 12, 0x7F7F7F & mask},
        {51, 36, 0x7F7F7F & mask},
        {16, 12, mask},
        {17, 11, mask},
        {52, 36, mask},
        {51, 37, mask},
        {16, 13, 0},
        {52, 35, 0},
        {34, 24, 0x7F7F7F & mask},
    };
    for (const auto& p : kPixels)
      EXPECT_EQ(pattern.At(p.x, p.y), p.expected)
          << std::hex << mask << std::dec << " at " << p.x << "," << p.y;
  }
}

}  // namespace
