// Palette creation and colour mapping: true nearest entries against a brute-force
// search, golden palettes, key colours and flag masks, dithering and degenerate inputs.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "rasterkit/quant.h"

namespace rasterkit {

namespace {

// Squared distance between a pixel's colour and a palette entry, with the top byte ignored. The
// differences are signed ints, and the largest sum, 3 * 255 * 255 = 195075, fits easily.
int Dist(uint32_t c, const uint8_t* e) {
  const int dr = static_cast<int>(c >> 16 & 0xFF) - e[0],
            dg = static_cast<int>(c >> 8 & 0xFF) - e[1], db = static_cast<int>(c & 0xFF) - e[2];
  return dr * dr + dg * dg + db * db;
}

// Reference: the lowest index among the nearest entries first..count-1.
int BruteNearest(uint32_t c, const std::vector<uint8_t>& pal, int first, int count) {
  // The strict < below keeps the lower index when two entries are equally near. Callers pass first
  // = 1 when entry 0 is reserved for the key colour.
  int best = first;
  for (int i = first; i < count; ++i)
    if (Dist(c, &pal[3 * static_cast<size_t>(i)]) < Dist(c, &pal[3 * static_cast<size_t>(best)]))
      best = i;
  return best;
}

// Packs a palette entry into a pixel word with a zero top byte.
uint32_t Colour(const uint8_t* e) { return uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]; }

TEST(Quantize, MapsEveryPixelToTheTrueNearestEntry) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    // The first four rounds use a full palette, the later ones 2 to 61 entries.
    const int count = round < 4 ? 256 : 2 + static_cast<int>(rng() % 60);
    std::vector<uint8_t> pal(768);
    const bool clustered = round % 2 == 1;  // near-duplicate entries stress the candidate bound
    for (int i = 0; i < count * 3; ++i)
      pal[static_cast<size_t>(i)] = static_cast<uint8_t>(clustered ? 96 + rng() % 48 : rng());
    // Offset 30 is entry 10, which now equals entry 0. Round 2 has no key, so entry 0 takes part
    // and has to win the tie.
    if (round == 2) std::copy(pal.begin(), pal.begin() + 3, pal.begin() + 30);  // exact duplicate
    // The random pixels are taken not to hit this key: one that did would map to 0, which the
    // search below does not model.
    const uint32_t key = round % 3 == 0 ? 0x00FFFFFF : kNoKey;
    Buffer img;
    img.Alloc({181, 50});
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 181; ++x) img.At(x, y) = static_cast<uint32_t>(rng()) & 0x00FFFFFF;
    // 184 is 181 rounded up to a multiple of 4, so the rows have three bytes of padding.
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
    // The single-colour overload takes no key, so entry 0 is a candidate even in the rounds that
    // have one.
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
  // An empty palette gives index 0 and has no entry to read.
  EXPECT_EQ(Quantize(0x123456, pal, 0), 0);
}

TEST(CreatePalette, FewColoursGiveExactlyThoseEntries) {
  const uint32_t colours[] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  Buffer img;
  img.Alloc({50, 10});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 50; ++x) img.At(x, y) = colours[(x * 7 + y) % 5];
  // The filler has to be gone from byte 15 on, which shows that CreatePalette clears the entries
  // it does not use.
  std::vector<uint8_t> pal(768, 0xAA);
  ASSERT_EQ(CreatePalette(img, pal.data(), 256, kNoKey, nullptr), 5);
  std::set<uint32_t> made;
  for (int i = 0; i < 5; ++i) made.insert(Colour(&pal[3 * static_cast<size_t>(i)]));
  // Compared as sets, since the order of the entries is not part of what is tested here.
  EXPECT_EQ(made, std::set<uint32_t>(std::begin(colours), std::end(colours)));
  for (size_t i = 15; i < 768; ++i) ASSERT_EQ(pal[i], 0) << i;
}

TEST(CreatePalette, KeyColourIsEntryZeroAndShapesNothing) {
  Buffer img;
  img.Alloc({20, 20});
  img.Box(img.Bounds(), 0x00FF00FF);
  // Rectangle corners are inclusive, so this colours the three pixels (0, 0) to (2, 0). They are
  // the ones expected to map to entry 1 at the end.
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
  // A key with bits in the top byte is a mask: the four grey pixels carry the flag and take part,
  // the four white ones do not, which leaves one colour.
  for (int x = 0; x < 8; ++x) img.At(x, 0) = x < 4 ? 0x01000000 | 0x808080 : 0x00FFFFFF;
  std::vector<uint8_t> pal(768);
  ASSERT_EQ(CreatePalette(img, pal.data(), 4, 0x01000000, nullptr), 1);
  EXPECT_EQ(Colour(&pal[0]), 0x808080u);
  std::vector<uint8_t> out(8, 9);
  Quantize(img, pal.data(), 1, 0x01000000, true, out.data(), 8);
  // The flagged pixels reach 0 as their nearest entry, the others because pixels left out map to
  // 0.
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
  // Byte 15 starts entry 5 and was filled with 0xEE at first, so it must have been cleared.
  EXPECT_EQ(pal[5 * 3], 0);
}

TEST(CreatePalette, ScratchViewWithGapsIsNotUsedAsAContiguousBlock) {
  Buffer img;
  img.Alloc({4, 4});
  // Sixteen different greys, from 0 to 15 * 0x0F0F0F = 0xE1E1E1.
  for (int i = 0; i < 16; ++i) img.At(i % 4, i / 4) = static_cast<uint32_t>(i * 0x0F0F0F);
  Buffer big;
  big.Alloc({40, 40});
  big.Box(big.Bounds(), 0xCAFE);
  Buffer view(big, Rect(0, 0, 19, 19), true);  // 400 pixels but rows 40 apart
  std::vector<uint8_t> pal(768);
  EXPECT_EQ(CreatePalette(img, pal.data(), 256, kNoKey, &view), 16);
  // These columns lie outside the view. Using its 400 pixels as one run of memory would spill into
  // them in the first ten rows.
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) ASSERT_EQ(big.At(x, y), 0xCAFEu);
}

TEST(Quantize, DitheringKeepsExactColoursAndFollowsTheDiffusionRule) {
  const uint8_t pal[] = {0, 0, 0, 255, 255, 255, 200, 100, 50};
  Buffer flat;
  flat.Alloc({9, 5});
  // 0xC86432 is exactly entry 2 (200, 100, 50), so there is no error to spread and no pixel may
  // change its entry.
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
  // Without an output array the palette colours are written back into the image itself.
  Quantize(grey, pal, 2, kNoKey, true, nullptr, 0);
  // (0,0) 128 -> white, err -127: right gets -64 (128-64=64 -> black), below gets -64.
  EXPECT_EQ(grey.At(0, 0), 0xFFFFFFu);
  EXPECT_EQ(grey.At(1, 0), 0x000000u);
  EXPECT_EQ(grey.At(0, 1), 0x000000u);

  Buffer one;
  one.Alloc({1, 1});
  one.At(0, 0) = 0x02FEFEFE;
  uint8_t idx = 9;
  // Writing indices leaves the image alone, so the call after the next check still starts from
  // 0xFEFEFE.
  Quantize(one, pal, 3, kNoKey, true, &idx, 1);
  EXPECT_EQ(idx, 1);
  Quantize(one, pal, 3, kNoKey, true, nullptr, 0);
  EXPECT_EQ(one.At(0, 0), 0x02FFFFFFu);  // colour replaced, flag byte kept
}

// The palettes are the box split's whether an image has few distinct colours or many:
// golden values, with the key colour and the flag mask.
TEST(CreatePalette, GoldenPalettesOfFewAndManyColours) {
  // The golden values depend on the exact order of the draws; the standard fixes this generator's
  // sequence, so they hold on every platform.
  std::mt19937 rng(11);
  std::vector<uint32_t> set(300);
  for (uint32_t& c : set) c = rng() & 0xFFFFFF;
  Buffer few;
  few.Alloc({97, 61});
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) {
      const uint32_t r = rng();  // skewed: low colours are the common ones
      // The factor 0 to 3 over 3 picks index 0, the first 100, the first 200 or all 300 colours.
      // About a quarter of the pixels therefore get set[0], which the second case uses as its key.
      // Every fifth diagonal carries the flag that the third case selects by.
      few.At(x, y) = set[(r % 300) * (r >> 9 & 3) / 3] | ((x + y) % 5 == 0 ? 0x02000000u : 0);
    }
  struct Case {
    int count;
    uint32_t key;
    std::vector<uint8_t> palette;
  };
  const Case cases[] = {
      {8, kNoKey, {61,  64,  57,  181, 76, 64,  64,  174, 80,  174, 199, 87,
                   199, 70,  191, 45,  44, 163, 180, 199, 202, 77,  180, 204}},
      {6, set[0], {38, 39, 153, 72, 130, 73, 77, 70, 198, 142, 197, 194, 191, 126, 72, 211, 66, 192}},
      {5, 0x02000000, {50, 48, 140, 194, 70, 64, 75, 173, 127, 182, 203, 145, 205, 65, 190}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> pal(768);
    const int n = CreatePalette(few, pal.data(), c.count, c.key, nullptr);
    // Cut to the entries reported, so the comparison checks their number too.
    pal.resize(static_cast<size_t>(n) * 3);
    EXPECT_EQ(pal, c.palette) << c.count << " entries";
  }

  std::mt19937 noise(12);
  Buffer many;
  many.Alloc({97, 61});
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) many.At(x, y) = noise() & 0xFFFFFF;
  std::vector<uint8_t> pal(768);
  ASSERT_EQ(CreatePalette(many, pal.data(), 8, kNoKey, nullptr), 8);
  pal.resize(24);
  EXPECT_EQ(pal, (std::vector<uint8_t>{62,  62,  63,  62,  188, 66,  189, 190, 64, 61, 63,  191,
                                       63,  190, 193, 193, 191, 193, 188, 62, 190, 189, 59, 61}));
}

// An image whose colours are all in the palette maps each pixel to the first entry of its
// colour, with dithering too, and is left as it is in place; one stray colour brings back
// the nearest-entry search for the whole image.
TEST(Quantize, ColoursInThePaletteMapToTheirFirstEntry) {
  std::mt19937 rng(5);
  std::vector<uint8_t> pal(768);
  for (uint8_t& v : pal) v = static_cast<uint8_t>(rng());
  std::copy(pal.begin() + 30, pal.begin() + 33, pal.begin() + 90);  // entry 30 repeats entry 10
  // No key, a key colour and a flag mask. Values below 0x1000000 are colours and reserve entry 0,
  // so the search starts at 1 for them.
  for (const uint32_t key : {kNoKey, Colour(&pal[0]), uint32_t{0x01000000}}) {
    const int first = key < 0x1000000 ? 1 : 0;
    Buffer img;
    img.Alloc({61, 23});
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 61; ++x)
        img.At(x, y) = Colour(&pal[3 * (rng() % 256)]) | (rng() % 2 ? 0x01000000u : 0);
    std::vector<uint32_t> before;
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 61; ++x) before.push_back(img.At(x, y));
    for (const bool dither : {false, true}) {
      std::vector<uint8_t> out(64 * 23, 0xEE);
      Quantize(img, pal.data(), 256, key, dither, out.data(), 64);
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 61; ++x) {
          const uint32_t pixel = img.At(x, y);
          // A key colour is compared without the top byte, while a mask leaves out the pixels that
          // have none of its bits.
          const bool excluded = key < 0x1000000 ? (pixel & 0xFFFFFF) == key
                                                : key != kNoKey && (pixel & key) == 0;
          ASSERT_EQ(out[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)],
                    excluded ? 0 : BruteNearest(pixel & 0xFFFFFF, pal, first, 256))
              << std::hex << key << " " << dither;
        }
      // In place the pixels must keep both colour and flag. The next pass of the dither loop
      // relies on that, as it uses the same image.
      Quantize(img, pal.data(), 256, key, dither, nullptr, 0);
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 61; ++x) ASSERT_EQ(img.At(x, y), before[static_cast<size_t>(y) * 61 + x]);
    }
    // Flips the lowest blue bit of entry 7 and sets the flag, so the pixel takes part under the
    // mask key as well.
    img.At(60, 22) = 0x01000000 | (Colour(&pal[3 * 7]) ^ 1);  // not in the palette
    std::vector<uint8_t> out(64 * 23);
    Quantize(img, pal.data(), 256, key, false, out.data(), 64);
    EXPECT_EQ(out[22 * 64 + 60], BruteNearest(img.At(60, 22) & 0xFFFFFF, pal, first, 256));
    EXPECT_EQ(out[0], BruteNearest(img.At(0, 0) & 0xFFFFFF, pal, first, 256));
  }
}

TEST(Quantize, NoCandidateMapsToZero) {
  const uint8_t pal[] = {1, 2, 3};
  Buffer img;
  img.Alloc({3, 1});
  img.Box(img.Bounds(), 0x445566);
  std::vector<uint8_t> out(3, 9);
  // With the key in entry 0 the candidates would start at 1, past the end of a one-entry palette.
  // The filler 9 shows that 0 is really written.
  Quantize(img, pal, 1, 0x00010203, false, out.data(), 3);  // only the key entry exists
  EXPECT_EQ(out, std::vector<uint8_t>(3, 0));
}

}  // namespace

}  // namespace rasterkit
