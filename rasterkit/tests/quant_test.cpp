// Palette creation and colour mapping: true nearest entries against a brute-force
// search, key colours and flag masks, dithering and degenerate inputs.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "rasterkit/quant.h"

namespace rasterkit {

namespace {

int Dist(uint32_t c, const uint8_t* e) {
  const int dr = static_cast<int>(c >> 16 & 0xFF) - e[0],
            dg = static_cast<int>(c >> 8 & 0xFF) - e[1], db = static_cast<int>(c & 0xFF) - e[2];
  return dr * dr + dg * dg + db * db;
}

// Reference: the lowest index among the nearest entries first..count-1.
int BruteNearest(uint32_t c, const std::vector<uint8_t>& pal, int first, int count) {
  int best = first;
  for (int i = first; i < count; ++i)
    if (Dist(c, &pal[3 * static_cast<size_t>(i)]) < Dist(c, &pal[3 * static_cast<size_t>(best)]))
      best = i;
  return best;
}

uint32_t Colour(const uint8_t* e) { return uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]; }

TEST(Quantize, MapsEveryPixelToTheTrueNearestEntry) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    const int count = round < 4 ? 256 : 2 + static_cast<int>(rng() % 60);
    std::vector<uint8_t> pal(768);
    const bool clustered = round % 2 == 1;  // near-duplicate entries stress the candidate bound
    for (int i = 0; i < count * 3; ++i)
      pal[static_cast<size_t>(i)] = static_cast<uint8_t>(clustered ? 96 + rng() % 48 : rng());
    if (round == 2) std::copy(pal.begin(), pal.begin() + 3, pal.begin() + 30);  // exact duplicate
    const uint32_t key = round % 3 == 0 ? 0x00FFFFFF : kNoKey;
    Buffer img;
    img.Alloc({181, 50});
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 181; ++x) img.At(x, y) = static_cast<uint32_t>(rng()) & 0x00FFFFFF;
    std::vector<uint8_t> out(184 * 50);
    Quantize(img, pal.data(), count, key, false, out.data(), 184);
    const int first = key == kNoKey ? 0 : 1;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 181; ++x) {
        const uint32_t c = img.At(x, y);
        ASSERT_EQ(out[static_cast<size_t>(y) * 184 + static_cast<size_t>(x)],
                  BruteNearest(c, pal, first, count))
            << "round " << round << " colour " << std::hex << c;
      }
    for (int i = 0; i < 300; ++i) {
      const uint32_t c = rng() & 0xFFFFFF;
      ASSERT_EQ(Quantize(c, pal.data(), count), BruteNearest(c, pal, 0, count));
    }
  }
}

TEST(Quantize, SingleColourEdgeCases) {
  const uint8_t pal[] = {10, 20, 30, 10, 20, 30, 0, 0, 0};
  EXPECT_EQ(Quantize(0x0A141E, pal, 3), 0);  // equal entries: the lower index
  EXPECT_EQ(Quantize(0x000001, pal, 3), 2);
  EXPECT_EQ(Quantize(0x123456, pal, 0), 0);
}

TEST(CreatePalette, FewColoursGiveExactlyThoseEntries) {
  const uint32_t colours[] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  Buffer img;
  img.Alloc({50, 10});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 50; ++x) img.At(x, y) = colours[(x * 7 + y) % 5];
  std::vector<uint8_t> pal(768, 0xAA);
  ASSERT_EQ(CreatePalette(img, pal.data(), 256, kNoKey, nullptr), 5);
  std::set<uint32_t> made;
  for (int i = 0; i < 5; ++i) made.insert(Colour(&pal[3 * static_cast<size_t>(i)]));
  EXPECT_EQ(made, std::set<uint32_t>(std::begin(colours), std::end(colours)));
  for (size_t i = 15; i < 768; ++i) ASSERT_EQ(pal[i], 0) << i;
}

TEST(CreatePalette, KeyColourIsEntryZeroAndShapesNothing) {
  Buffer img;
  img.Alloc({20, 20});
  img.Box(img.Bounds(), 0x00FF00FF);
  img.Box(Rect(0, 0, 2, 0), 0x00102030);
  img.At(5, 5) = 0x01FF00FF;  // a flag byte does not stop it being the key colour
  std::vector<uint8_t> pal(768);
  const int n = CreatePalette(img, pal.data(), 16, 0x00FF00FF, nullptr);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(Colour(&pal[0]), 0xFF00FFu);
  EXPECT_EQ(Colour(&pal[3]), 0x102030u);
  std::vector<uint8_t> out(20 * 20);
  Quantize(img, pal.data(), n, 0x00FF00FF, false, out.data(), 20);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], i < 3 ? 1 : 0) << i;
}

TEST(CreatePalette, FlagMaskSelectsThePixelsThatTakePart) {
  Buffer img;
  img.Alloc({8, 1});
  for (int x = 0; x < 8; ++x) img.At(x, 0) = x < 4 ? 0x01000000 | 0x808080 : 0x00FFFFFF;
  std::vector<uint8_t> pal(768);
  ASSERT_EQ(CreatePalette(img, pal.data(), 4, 0x01000000, nullptr), 1);
  EXPECT_EQ(Colour(&pal[0]), 0x808080u);
  std::vector<uint8_t> out(8, 9);
  Quantize(img, pal.data(), 1, 0x01000000, true, out.data(), 8);
  EXPECT_EQ(out, std::vector<uint8_t>(8, 0));
}

TEST(CreatePalette, NoContributingPixelsGiveKeyAndBlack) {
  Buffer img;
  img.Alloc({3, 3});
  img.Box(img.Bounds(), 0x00123456);
  std::vector<uint8_t> pal(768, 0xEE);
  ASSERT_EQ(CreatePalette(img, pal.data(), 256, 0x00123456, nullptr), 2);
  EXPECT_EQ(Colour(&pal[0]), 0x123456u);
  EXPECT_EQ(Colour(&pal[3]), 0u);
  Buffer empty;
  EXPECT_EQ(CreatePalette(empty, pal.data(), 0, kNoKey, nullptr), 1);    // count clamped to 1
  EXPECT_EQ(CreatePalette(img, pal.data(), 1, 0x00123456, nullptr), 2);  // key needs a second entry
  EXPECT_EQ(pal[5 * 3], 0);
}

TEST(CreatePalette, ScratchViewWithGapsIsNotUsedAsAContiguousBlock) {
  Buffer img;
  img.Alloc({4, 4});
  for (int i = 0; i < 16; ++i) img.At(i % 4, i / 4) = static_cast<uint32_t>(i * 0x0F0F0F);
  Buffer big;
  big.Alloc({40, 40});
  big.Box(big.Bounds(), 0xCAFE);
  Buffer view(big, Rect(0, 0, 19, 19), true);  // 400 pixels but rows 40 apart
  std::vector<uint8_t> pal(768);
  EXPECT_EQ(CreatePalette(img, pal.data(), 256, kNoKey, &view), 16);
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) ASSERT_EQ(big.At(x, y), 0xCAFEu);
}

TEST(Quantize, DitheringKeepsExactColoursAndFollowsTheDiffusionRule) {
  const uint8_t pal[] = {0, 0, 0, 255, 255, 255, 200, 100, 50};
  Buffer flat;
  flat.Alloc({9, 5});
  flat.Box(flat.Bounds(), 0xC86432);
  std::vector<uint8_t> out(12 * 5, 7);
  Quantize(flat, pal, 3, kNoKey, true, out.data(), 12);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(out[static_cast<size_t>(y) * 12 + static_cast<size_t>(x)], 2);

  // Mid grey between black and white: half the error goes right, half down.
  Buffer grey;
  grey.Alloc({2, 2});
  grey.Box(grey.Bounds(), 0x808080);
  Quantize(grey, pal, 2, kNoKey, true, nullptr, 0);
  // (0,0) 128 -> white, err -127: right gets -64 (128-64=64 -> black), below gets -64.
  EXPECT_EQ(grey.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(grey.At(1, 0), 0x000000u);
  EXPECT_EQ(grey.At(0, 1), 0x000000u);

  Buffer one;
  one.Alloc({1, 1});
  one.At(0, 0) = 0x02FEFEFE;
  uint8_t idx = 9;
  Quantize(one, pal, 3, kNoKey, true, &idx, 1);
  EXPECT_EQ(idx, 1);
  Quantize(one, pal, 3, kNoKey, true, nullptr, 0);
  EXPECT_EQ(one.At(0, 0), 0x02FFFFFFu);  // colour replaced, flag byte kept
}

TEST(Quantize, NoCandidateMapsToZero) {
  const uint8_t pal[] = {1, 2, 3};
  Buffer img;
  img.Alloc({3, 1});
  img.Box(img.Bounds(), 0x445566);
  std::vector<uint8_t> out(3, 9);
  Quantize(img, pal, 1, 0x00010203, false, out.data(), 3);  // only the key entry exists
  EXPECT_EQ(out, std::vector<uint8_t>(3, 0));
}

}  // namespace

}  // namespace rasterkit
