// The PNG writer's row filter choice: rows built for one filter type pick that type, and
// on random rows the choice and the filtered bytes agree with the filter definitions of
// the PNG format, written out plainly here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "../formats/png_filter.h"

namespace rasterkit {

namespace {

using Bytes = std::vector<uint8_t>;

// The five filters as the PNG format defines them, one byte at a time.
Bytes ReferenceFilter(int type, const Bytes& raw, const Bytes& above, int bpp) {
  Bytes out(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const int a = i >= size_t(bpp) ? raw[i - bpp] : 0;
    const int b = above[i];
    const int c = i >= size_t(bpp) ? above[i - bpp] : 0;
    int predictor = 0;
    if (type == 1) predictor = a;
    if (type == 2) predictor = b;
    if (type == 3) predictor = (a + b) / 2;
    if (type == 4) {
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    out[i] = static_cast<uint8_t>(raw[i] - predictor);
  }
  return out;
}

long MagnitudeSum(const Bytes& filtered) {
  long sum = 0;
  for (uint8_t v : filtered) sum += std::abs(static_cast<int8_t>(v));
  return sum;
}

uint8_t Choose(const Bytes& raw, const Bytes& above, int bpp, Bytes& filtered) {
  Bytes out(raw.size() + 1, 0xEE);
  const uint8_t type = FilterRowAdaptive(raw.data(), above.data(), raw.size(), bpp, out.data());
  EXPECT_EQ(out[0], type);
  filtered.assign(out.begin() + 1, out.end());
  return type;
}

TEST(PngRowFilter, PicksTheTypeThatPredictsTheRow) {
  std::mt19937 rng(3);
  const size_t n = 60;  // 20 RGB pixels
  Bytes noise(n);
  for (auto& v : noise) v = static_cast<uint8_t>(rng());
  Bytes flat(n), halves(n), halvesAbove(n), averaged(n);
  for (size_t i = 0; i < n; ++i) flat[i] = static_cast<uint8_t>(5 + 40 * (i % 3));
  // left half repeats the row above, right half repeats its own left neighbour
  for (size_t i = 0; i < n; ++i) {
    halvesAbove[i] = i < n / 2 ? noise[i] : 90;
    halves[i] = i < n / 2 ? noise[i] : 140;
  }
  // every byte is the mean of its left neighbour and the byte above (200)
  for (size_t i = 0; i < n; ++i)
    averaged[i] = static_cast<uint8_t>(((i >= 3 ? averaged[i - 3] : 0) + 200) / 2);
  const struct {
    const char* name;
    Bytes raw, above;
    uint8_t type;
  } cases[] = {
      {"all zero: every type ties, the first wins", Bytes(n, 0), Bytes(n, 0), 0},
      {"one colour under noise", flat, noise, 1},
      {"noise repeating the row above", noise, noise, 2},
      {"means of left and above", averaged, Bytes(n, 200), 3},
      {"above on the left, left on the right", halves, halvesAbove, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes filtered;
    EXPECT_EQ(Choose(c.raw, c.above, 3, filtered), c.type);
    EXPECT_EQ(filtered, ReferenceFilter(c.type, c.raw, c.above, 3));
  }
}

TEST(PngRowFilter, ChoosesTheSmallestMagnitudeSumOnRandomRows) {
  std::mt19937 rng(11);
  for (int bpp : {1, 2, 3, 4, 6, 8}) {
    for (int trial = 0; trial < 40; ++trial) {
      const size_t n = 1 + rng() % 200;
      const int spread = 1 + static_cast<int>(rng() % 64);  // from smooth to noisy
      Bytes raw(n), above(n);
      for (size_t i = 0; i < n; ++i) {
        above[i] = static_cast<uint8_t>(i * 3 + rng() % spread);
        raw[i] = static_cast<uint8_t>(above[i] + rng() % spread);
      }
      SCOPED_TRACE("bpp " + std::to_string(bpp) + ", trial " + std::to_string(trial));
      Bytes filtered;
      const uint8_t type = Choose(raw, above, bpp, filtered);
      ASSERT_LE(type, 4);
      EXPECT_EQ(filtered, ReferenceFilter(type, raw, above, bpp));
      for (int other = 0; other < 5; ++other) {
        const long sum = MagnitudeSum(ReferenceFilter(other, raw, above, bpp));
        if (other < type)
          EXPECT_GT(sum, MagnitudeSum(filtered)) << "type " << other;
        else
          EXPECT_GE(sum, MagnitudeSum(filtered)) << "type " << other;
      }
    }
  }
}

}  // namespace

}  // namespace rasterkit
