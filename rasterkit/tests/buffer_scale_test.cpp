// Tests of Buffer::Scale against a double-precision model of its sampling rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "rasterkit/buffer.h"
#include "support/pixel_grid.h"

namespace rasterkit {

namespace {

using testsupport::FillRandom;
using testsupport::MeanOfFour;
using testsupport::Pixels;
using testsupport::PlacedBuffer;

// ModelScale reads this value as "no key", so a source pixel holding the same word is still
// copied.
constexpr uint32_t kNoKey = 0xFFFFFFFF;

// What Scale should leave in dst, computed pixel by pixel in doubles without clipping tricks.
std::vector<uint32_t> ModelScale(const Buffer& dst, const Buffer& src, Pair<int> at, Pair<int> size,
                                 uint32_t key, int mode) {
  const double w = std::abs(size.x), h = std::abs(size.y), sw = src.Width(), sh = src.Height();
  // Both directions are tested on both axes, so shrinking and enlarging have the same limit. 100
  // -> 149 gives 1.49 and stays in range, while 100 -> 150 gives exactly 1.5 and leaves it.
  const bool pointRange = sw / w < 1.5 && sh / h < 1.5 && w / sw < 1.5 && h / sh < 1.5;
  const bool supersample = mode > 0 || (mode < 0 && !pointRange);
  // Starting from the old destination keeps the pixels outside the target rectangle and gives
  // keyed samples something to show.
  std::vector<uint32_t> out = Pixels(dst);
  size_t i = 0;
  for (int y = dst.top; y <= dst.bottom; ++y) {
    for (int x = dst.left; x <= dst.right; ++x, ++i) {
      // The target is half-open, so column at.x + w is already outside. Skipping is fine for i
      // because the loop header advances it.
      if (x < at.x || x >= at.x + w || y < at.y || y >= at.y + h) continue;
      // A negative size mirrors within the same rectangle: with at.x = 0 and w = 7, column 0 reads
      // as column 6.
      const double kx = size.x < 0 ? at.x + w - 1 - x : x - at.x;
      const double ky = size.y < 0 ? at.y + h - 1 - y : y - at.y;
      auto sample = [&](double fx, double fy) {
        // Multiplying before dividing keeps border hits exact in doubles: for 6 -> 9 columns and k
        // = 1, 1.5 * 6 / 9 is 1. Dividing first could round to just below the border and pick the
        // wrong pixel.
        const uint32_t v = src.At(src.left + int(std::floor((kx + fx) * sw / w)),
                                  src.top + int(std::floor((ky + fy) * sh / h)));
        return key != kNoKey && v == key ? out[i] : v;
      };
      if (!supersample) {
        out[i] = sample(0.5, 0.5);
      } else {
        // All four samples are taken before out[i] is written, so keyed ones still see the old
        // destination pixel.
        const uint32_t q[4] = {sample(0.25, 0.25), sample(0.75, 0.25), sample(0.25, 0.75),
                               sample(0.75, 0.75)};
        out[i] = MeanOfFour(q);
      }
    }
  }
  return out;
}

TEST(BufferScale, SameSizeCopiesExactly) {
  std::mt19937 rng(1);
  PlacedBuffer src(100, 100), dst(100, 100);
  FillRandom(src.view, rng, 0xFFFFFFFF);
  dst.view.Scale(src.view, {0, 0}, {100, 100}, kNoKey, -1);
  EXPECT_EQ(Pixels(dst.view), Pixels(src.view));
}

TEST(BufferScale, HalfSizeAveragesEachTwoByTwoBlock) {
  std::mt19937 rng(2);
  PlacedBuffer src(100, 100), dst(50, 50);
  FillRandom(src.view, rng);
  dst.view.Scale(src.view, {0, 0}, {50, 50}, kNoKey, -1);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 50; ++x) {
      // At half size the sample offsets 0.25 and 0.75 scale to 0.5 and 1.5, one in each source
      // pixel of the block.
      const uint32_t q[4] = {src.view.At(2 * x, 2 * y), src.view.At(2 * x + 1, 2 * y),
                             src.view.At(2 * x, 2 * y + 1), src.view.At(2 * x + 1, 2 * y + 1)};
      ASSERT_EQ(dst.view.At(x, y), MeanOfFour(q)) << x << "," << y;
    }
  }
}

// The automatic mode point-samples exactly when every ratio lies strictly within 2/3..3/2.
// (Whole-number enlargements look the same either way, so none is listed.)
TEST(BufferScale, AutomaticModeChoosesByRatio) {
  // The cases sit on both sides of the limit: 100 -> 67 is about 1.49, 99 -> 66 is exactly 1.5.
  // The last one shows that a single axis out of range is enough.
  struct Case {
    int sw, sh, w, h;
    bool supersample;
  } cases[] = {
      {100, 100, 120, 120, false}, {100, 100, 199, 199, true}, {100, 100, 50, 50, true},
      {100, 100, 149, 100, false}, {100, 100, 150, 100, true}, {99, 100, 66, 100, true},
      {100, 100, 67, 100, false},  {100, 100, 66, 100, true},  {100, 100, 100, 40, true},
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    PlacedBuffer src(c.sw, c.sh), automatic(c.w, c.h), point(c.w, c.h), super(c.w, c.h);
    FillRandom(src.view, rng);
    for (Buffer* b : {&automatic.view, &point.view, &super.view}) b->Box(b->Bounds(), 0x123456);
    automatic.view.Scale(src.view, {0, 0}, {c.w, c.h}, kNoKey, -1);
    point.view.Scale(src.view, {0, 0}, {c.w, c.h}, kNoKey, 0);
    super.view.Scale(src.view, {0, 0}, {c.w, c.h}, kNoKey, 1);
    // If both forced modes gave the same image, the check below could not tell which one the
    // automatic mode had chosen.
    ASSERT_NE(Pixels(point.view), Pixels(super.view));
    EXPECT_EQ(Pixels(automatic.view), Pixels(c.supersample ? super.view : point.view))
        << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h;
  }
}

// A sample point on a pixel border belongs to the pixel on its right: 6 -> 9 columns hits
// borders at k = 1, 4 and 7.
TEST(BufferScale, SamplePointsOnBordersTakeTheNextPixel) {
  PlacedBuffer src(6, 1), dst(9, 1);
  for (int x = 0; x < 6; ++x) src.view.At(x, 0) = x;
  dst.view.Scale(src.view, {0, 0}, {9, 1}, kNoKey, 0);
  // (k + 0.5) * 6 / 9 is 1, 3 and 5 at the border hits; taking the pixel on the left would give 0,
  // 2 and 4 there.
  EXPECT_EQ(Pixels(dst.view), (std::vector<uint32_t>{0, 1, 1, 2, 3, 3, 4, 5, 5}));
}

TEST(BufferScale, NegativeSizesMirror) {
  std::mt19937 rng(4);
  PlacedBuffer src(7, 5);
  FillRandom(src.view, rng);
  struct Case {
    int sx, sy;
  } cases[] = {{-7, 5}, {7, -5}, {-7, -5}};
  for (const Case& c : cases) {
    PlacedBuffer dst(7, 5);
    dst.view.Scale(src.view, {0, 0}, {c.sx, c.sy}, kNoKey, -1);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x)
        ASSERT_EQ(dst.view.At(x, y), src.view.At(c.sx < 0 ? 6 - x : x, c.sy < 0 ? 4 - y : y))
            << c.sx << "," << c.sy;
  }
}

TEST(BufferScale, KeyLetsTheDestinationShow) {
  const uint32_t key = 0x00FF00FF, behind = 0x00204060;
  PlacedBuffer src(4, 4), point(4, 4), super(2, 2);
  src.view.Box(src.view.Bounds(), 0x00A0A0A0);
  src.view.At(1, 2) = key;
  point.view.Box(point.view.Bounds(), behind);
  point.view.Scale(src.view, {0, 0}, {4, 4}, key, -1);
  EXPECT_EQ(point.view.At(1, 2), behind);
  EXPECT_EQ(point.view.At(2, 2), 0x00A0A0A0u);

  super.view.Box(super.view.Bounds(), behind);
  super.view.Scale(src.view, {0, 0}, {2, 2}, key, -1);
  // Pixel (0, 1) covers source columns 0..1 and rows 2..3. Of its four samples only the one at (1,
  // 2) is keyed, so the background enters the mean as one quarter and does not replace the whole
  // pixel.
  const uint32_t mixed[4] = {0x00A0A0A0, 0x00A0A0A0, 0x00A0A0A0, behind};
  EXPECT_EQ(super.view.At(0, 1), MeanOfFour(mixed));
  EXPECT_EQ(super.view.At(1, 1), 0x00A0A0A0u);
}

TEST(BufferScale, NothingHappensWithoutPixelsOrSize) {
  PlacedBuffer src(3, 3), dst(4, 4);
  src.view.Box(src.view.Bounds(), 0x111111);
  dst.view.Box(dst.view.Bounds(), 0x222222);
  const std::vector<uint32_t> before = Pixels(dst.view);
  Buffer empty;
  dst.view.Scale(empty, {0, 0}, {4, 4}, kNoKey, -1);
  dst.view.Scale(src.view, {0, 0}, {0, 4}, kNoKey, -1);
  dst.view.Scale(src.view, {0, 0}, {4, 0}, kNoKey, 1);
  // The target starts at column 4 of a four-wide destination, so it lies wholly to the right of
  // it.
  dst.view.Scale(src.view, {4, 0}, {4, 4}, kNoKey, 1);
  EXPECT_EQ(Pixels(dst.view), before);
}

// Random sources, rectangles partly outside the destination, mirrors, keys and modes, with
// both buffers numbered from arbitrary origins: clipping must not change what is sampled.
TEST(BufferScale, MatchesModelOverRandomCases) {
  std::mt19937 rng(5);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int iteration = 0; iteration < 400; ++iteration) {
    PlacedBuffer src(pick(1, 40), pick(1, 40), pick(-50, 50), pick(-50, 50));
    PlacedBuffer dst(pick(1, 50), pick(1, 50), pick(-50, 50), pick(-50, 50));
    FillRandom(src.view, rng, 0x00000303);  // few colours, so that the key occurs
    FillRandom(dst.view, rng);
    Pair<int> size(pick(1, 120) * (pick(0, 1) ? -1 : 1), pick(1, 120) * (pick(0, 1) ? -1 : 1));
    // The ends of these ranges place the target just outside the destination: at left - |size.x|
    // its last column is left - 1. In between come partial and full overlaps.
    Pair<int> at(dst.view.left + pick(-std::abs(size.x), dst.view.Width()),
                 dst.view.top + pick(-std::abs(size.y), dst.view.Height()));
    // Taking the key from the source guarantees that at least one source pixel matches it.
    const uint32_t key = pick(0, 1) ? kNoKey : src.view.At(src.view.left, src.view.top);
    const int mode = pick(-1, 1);
    // The model has to run before Scale, because it reads the old destination pixels.
    const std::vector<uint32_t> expected = ModelScale(dst.view, src.view, at, size, key, mode);
    dst.view.Scale(src.view, at, size, key, mode);
    ASSERT_EQ(Pixels(dst.view), expected) << "iteration " << iteration;
  }
}

}  // namespace

}  // namespace rasterkit
