// The band renderer against the nearest-pixel mapping written out pixel by pixel, and
// against Buffer::Scale of the whole image where it enlarges; gamma tables at known points.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "comps/displaygamma.h"
#include "comps/zoomband.h"

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

constexpr uint32_t kBackground = 0x123456;

// A W x H image of random words (flags in the top byte included), shown through a view
// whose coordinates do not start at 0 so that the renderer must count from its first pixel.
struct Picture {
  Buffer block, view;
  Picture(int w, int h) {
    block.Alloc(Pair<int>(w + 6, h + 4));
    std::mt19937 rng(7);
    for (int y = 0; y <= block.bottom; ++y)
      for (int x = 0; x <= block.right; ++x) block.At(x, y) = rng();
    view.Alloc(block, Rect(3, 2, w + 2, h + 1), true);
  }
};

struct Screen {
  int left, top, width, height;
};

std::vector<uint32_t> Render(const Buffer& src, ZoomRatio zoom, bool prescale,
                             const GammaTable* gamma, Screen s) {
  std::vector<uint32_t> out(size_t(s.width) * s.height + 3, 0xDEADBEEF);
  RenderZoomedBand(src, zoom, prescale, gamma, kBackground,
                   BandTarget{out.data(), s.width, s.left, s.top, s.width, s.height});
  out.resize(size_t(s.width) * s.height);
  return out;
}

const ZoomRatio kZooms[] = {{1, 1},  {2, 1}, {3, 1}, {8, 1}, {1, 2}, {1, 3},
                            {1, 10}, {3, 2}, {2, 3}, {7, 5}, {5, 7}};

// Screen rectangles relative to the zoomed image of a 37 x 23 picture: all of it with a
// margin, an inner piece, and one that lies wholly beyond it.
std::vector<Screen> ScreensFor(ZoomRatio z) {
  const int zw = int((37 * z.n + z.d - 1) / z.d), zh = int((23 * z.n + z.d - 1) / z.d);
  return {{0, 0, zw + 5, zh + 3}, {zw / 3, zh / 4, zw / 2 + 1, zh / 2 + 1}, {zw + 2, 0, 4, 3}};
}

TEST(ZoomBand, NearestMatchesTheMappingPixelByPixel) {
  Picture pic(37, 23);
  for (ZoomRatio z : kZooms) {
    const int64_t zw = (37 * z.n + z.d - 1) / z.d, zh = (23 * z.n + z.d - 1) / z.d;
    for (Screen s : ScreensFor(z)) {
      const std::vector<uint32_t> got = Render(pic.view, z, false, nullptr, s);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          const int64_t sx = s.left + x, sy = s.top + y;
          const uint32_t want =
              sx < zw && sy < zh
                  ? pic.view.At(3 + int(sx * z.d / z.n), 2 + int(sy * z.d / z.n)) | 0xFF000000
                  : kBackground | 0xFF000000;
          ASSERT_EQ(got[size_t(y) * s.width + x], want)
              << "zoom " << z.n << "/" << z.d << " screen " << sx << "," << sy;
        }
    }
  }
}

// The whole image scaled by Buffer::Scale, read at screen coordinates.
std::vector<uint32_t> ScaledReference(Buffer& src, ZoomRatio z, Screen s) {
  const int zw = int(src.Width() * z.n / z.d), zh = int(src.Height() * z.n / z.d);
  Buffer full;
  full.Alloc(Pair<int>(zw, zh));
  full.Scale(src, Pair<int>(0, 0), Pair<int>(zw, zh), 0xFFFFFFFF, 0);
  std::vector<uint32_t> out;
  for (int y = s.top; y < s.top + s.height; ++y)
    for (int x = s.left; x < s.left + s.width; ++x)
      out.push_back((x < zw && y < zh ? full.At(x, y) : kBackground) | 0xFF000000);
  return out;
}

TEST(ZoomBand, PrescaledEnlargementsMatchBufferScaleOfTheWholeImage) {
  Picture pic(37, 23);
  for (ZoomRatio z : kZooms) {
    if (z.n < z.d) continue;  // reductions average what each screen pixel covers
    for (Screen s : ScreensFor(z))
      EXPECT_EQ(Render(pic.view, z, true, nullptr, s), ScaledReference(pic.view, z, s))
          << "zoom " << z.n << "/" << z.d << " at " << s.left << "," << s.top;
  }
}

// A band shows the same pixels as the whole screen does at that place, so that a view
// painted piece by piece has no seams.
TEST(ZoomBand, PrescaledReductionsShowTheSamePixelsInAnyBand) {
  Picture pic(37, 23);
  for (ZoomRatio z : kZooms) {
    if (z.n >= z.d) continue;
    const std::vector<Screen> screens = ScreensFor(z);
    const Screen whole = screens[0];
    const std::vector<uint32_t> all = Render(pic.view, z, true, nullptr, whole);
    for (Screen s : screens) {
      const std::vector<uint32_t> part = Render(pic.view, z, true, nullptr, s);
      for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
          const int wx = s.left + x, wy = s.top + y;
          if (wx >= whole.width || wy >= whole.height) continue;
          ASSERT_EQ(part[size_t(y) * s.width + x], all[size_t(wy) * whole.width + wx])
              << "zoom " << z.n << "/" << z.d << " screen " << wx << "," << wy;
        }
    }
  }
}

TEST(ZoomBand, WholeMagnificationsAgreeWithBufferScale) {
  Picture pic(37, 23);
  for (int64_t n : {1, 2, 3, 8}) {
    const ZoomRatio z{n, 1};
    for (Screen s : ScreensFor(z))
      EXPECT_EQ(Render(pic.view, z, false, nullptr, s), ScaledReference(pic.view, z, s));
  }
}

TEST(ZoomBand, NothingToShowGivesBackground) {
  Buffer empty;
  EXPECT_EQ(Render(empty, {2, 1}, false, nullptr, {0, 0, 3, 2}),
            std::vector<uint32_t>(6, kBackground | 0xFF000000));
}

TEST(ZoomBand, GammaTableAppliesPerChannel) {
  Picture pic(5, 4);
  const GammaTable table = MakeGammaTable(2 * kDisplayGamma, kDisplayGamma, kDisplayGamma / 2);
  const std::vector<uint32_t> got = Render(pic.view, {1, 1}, false, &table, {0, 0, 5, 4});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const uint32_t p = pic.view.At(3 + x, 2 + y);
      const uint32_t want = 0xFF000000 | uint32_t{table.red[(p >> 16) & 0xFF]} << 16 |
                            uint32_t{table.green[(p >> 8) & 0xFF]} << 8 | table.blue[p & 0xFF];
      EXPECT_EQ(got[size_t(y) * 5 + x], want);
    }
}

TEST(DisplayGamma, IdentityAtTheDisplaysGamma) {
  const GammaTable table = MakeGammaTable(kDisplayGamma, kDisplayGamma, kDisplayGamma);
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(table.red[v], v);
    ASSERT_EQ(table.green[v], v);
    ASSERT_EQ(table.blue[v], v);
  }
}

TEST(DisplayGamma, KnownPoints) {
  // Twice the display gamma squares, half of it takes the square root (of v / 255).
  const GammaTable table = MakeGammaTable(2 * kDisplayGamma, kDisplayGamma / 2, 0x1CCCD);
  struct Case {
    int v, squared, root;
  };
  for (Case c : {Case{0, 0, 0}, Case{255, 255, 255}, Case{128, 64, 181}, Case{64, 16, 128},
                 Case{16, 1, 64}}) {
    EXPECT_EQ(table.red[c.v], c.squared) << c.v;
    EXPECT_EQ(table.green[c.v], c.root) << c.v;
  }
  // 1.8 (the settings' default) brightens the middle tones.
  EXPECT_GT(table.blue[128], 128);
  EXPECT_EQ(table.blue[255], 255);
}

}  // namespace
