// Tests of Buffer::OutlineEQ and Buffer::OutlineNE against a neighbour-by-neighbour model.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "rasterkit/buffer.h"
#include "support/pixel_grid.h"

namespace rasterkit {

namespace {

using testsupport::Pixels;
using testsupport::PlacedBuffer;
using testsupport::SetPixels;

constexpr uint32_t kValue = 0x00000001, kColour = 0x00FF0000;

// Every non-region pixel with a region pixel among its 8 neighbours (in the original
// image) becomes colour.
std::vector<uint32_t> ModelOutline(const std::vector<uint32_t>& in, int w, int h, uint32_t colour,
                                   const std::function<bool(uint32_t)>& isRegion) {
  // The model reads in and writes out, so a freshly painted pixel cannot count as region for a
  // later one. Working in place could make the outline grow beyond one pixel.
  std::vector<uint32_t> out = in;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (isRegion(in[y * w + x])) continue;
      bool touches = false;
      // The offset (0, 0) does no harm, since the centre was already found to be outside the
      // region.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx >= 0 && nx < w && ny >= 0 && ny < h && isRegion(in[ny * w + nx])) touches = true;
        }
      if (touches) out[y * w + x] = colour;
    }
  }
  return out;
}

TEST(BufferOutline, SinglePixelGetsItsEightNeighbours) {
  PlacedBuffer b(5, 5, -3, 7);
  b.view.Box(b.view.Bounds(), 0);
  // The buffer covers columns -3..1 and rows 7..11, so (-1, 9) is its centre and the whole ring of
  // eight fits.
  b.view.At(-1, 9) = kValue;
  b.view.OutlineEQ(kValue, kColour);
  for (int y = 7; y <= 11; ++y)
    for (int x = -3; x <= 1; ++x) {
      const bool ring = std::abs(x + 1) <= 1 && std::abs(y - 9) <= 1 && !(x == -1 && y == 9);
      EXPECT_EQ(b.view.At(x, y), ring ? kColour : x == -1 && y == 9 ? kValue : 0u) << x << "," << y;
    }
}

TEST(BufferOutline, OneRowBufferPaintsLeftAndRightOnly) {
  PlacedBuffer b(5, 1);
  SetPixels(b.view, {0, 0, kValue, 0, 0});
  b.view.OutlineEQ(kValue, kColour);
  EXPECT_EQ(Pixels(b.view), (std::vector<uint32_t>{0, kColour, kValue, kColour, 0}));
}

TEST(BufferOutline, ColourEqualToValueChangesNothing) {
  PlacedBuffer b(4, 3);
  SetPixels(b.view, {0, kValue, 0, 0, 0, 0, 0, kValue, 0, 0, 0, 0});
  const std::vector<uint32_t> before = Pixels(b.view);
  b.view.OutlineEQ(kValue, kValue);
  b.view.OutlineNE(kValue, kValue);
  EXPECT_EQ(Pixels(b.view), before);
}

TEST(BufferOutline, MatchesModelOnRandomImages) {
  std::mt19937 rng(11);
  // 0x01000001 differs from kValue only in the top byte, so comparing just the low 24 bits would
  // match it by mistake. kColour is in the palette too, so the outline colour can occur before any
  // drawing.
  const uint32_t palette[] = {kValue, kColour, 0x00000002, 0x01000001};
  for (int iteration = 0; iteration < 300; ++iteration) {
    const int w = 1 + rng() % 12, h = 1 + rng() % 12;
    std::vector<uint32_t> image(w * h);
    for (uint32_t& p : image) p = palette[rng() % 4];
    for (bool notEqual : {false, true}) {
      // The remainder becomes an int before the subtraction; taking 4 from the unsigned value
      // would wrap around for results below 4.
      PlacedBuffer b(w, h, int(rng() % 9) - 4, int(rng() % 9) - 4);
      SetPixels(b.view, image);
      std::vector<uint32_t> expected;
      if (notEqual) {
        // Pixels that already hold kColour are not region for NE. In a row of kValue, kColour, 2
        // only the middle pixel touches the region, and repainting it leaves the row unchanged.
        expected = ModelOutline(image, w, h, kColour,
                                [](uint32_t p) { return p != kValue && p != kColour; });
        b.view.OutlineNE(kValue, kColour);
      } else {
        expected = ModelOutline(image, w, h, kColour, [](uint32_t p) { return p == kValue; });
        b.view.OutlineEQ(kValue, kColour);
      }
      ASSERT_EQ(Pixels(b.view), expected)
          << "iteration " << iteration << (notEqual ? " NE" : " EQ");
    }
  }
}

}  // namespace

}  // namespace rasterkit
