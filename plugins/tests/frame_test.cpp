// The frame's numeric helpers and parameter unpacking, linked with a test effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "frame/angle_steps.h"
#include "frame/effect.h"
#include "frame/near_trig.h"
#include "frame/numeric.h"
#include "frame/params.h"
#include "frame/polar.h"
#include "frame/random_draws.h"
#include "frame/red_box_sums.h"
#include "frame/values.h"

const zdl::Effect zdl::kEffect{.descriptor = "Ver=2.00\rName=Frame test\r"};

namespace {

TEST(FrameNumeric, NearestRoundsTiesToEven) {
  const struct {
    double v;
    int32_t expected;
  } cases[] = {{0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-0.5, 0},
               {-1.5, -2},
               {-2.5, -2},
               {2.4999, 2},
               {2.5001, 3},
               {-2.5001, -3},
               {1e300, INT32_MAX},
               {-1e300, INT32_MIN},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {2147483646.5, 2147483646}};
  for (const auto& c : cases) EXPECT_EQ(zdl::Nearest(c.v), c.expected) << c.v;
}

TEST(FrameNumeric, ClampFoldAndPack) {
  EXPECT_EQ(zdl::Clamp255(-1), 0);
  EXPECT_EQ(zdl::Clamp255(256), 255);
  EXPECT_EQ(zdl::Clamp255(17), 17);
  const int32_t folds[][2] = {{0, 0},   {255, 255}, {256, 255}, {257, 254},
                              {511, 0}, {512, 0},   {767, 255}, {768, 255}};
  for (const auto& f : folds) EXPECT_EQ(zdl::Fold(f[0]), f[1]) << f[0];
  EXPECT_EQ(zdl::Pack(0x12, 0x34, 0x56), 0x123456u);
  EXPECT_EQ(zdl::Pack(0, 0x1FF, 0), 0x01FF00u) << "an unclamped channel spills into the next";
  EXPECT_EQ(zdl::PackClamped(300, -4, 128), 0xFF0080u);
  EXPECT_EQ(-1 >> 9, -1);
  EXPECT_EQ(-1 / 512, 0);
}

TEST(FrameNumeric, RandomIsTheClassicGenerator) {
  uint32_t state = 0;
  for (int i = 0; i < 100; ++i) {
    state = state * 1103515245u + 12345u;
    ASSERT_EQ(zdl::Random(), int32_t((state >> 16) & 0x7FFF)) << i;
  }
  zdl::SeedRandom(0);
  EXPECT_EQ(zdl::Random(), 0);  // (12345 >> 16) & 0x7FFF
}

// A block with one value of each kind, laid out as the host packs it.
class Block {
 public:
  Block& Int(int32_t v) { return Bytes(&v, 4); }
  Block& Real(double v) { return Bytes(&v, 8); }
  const unsigned char* data() const { return bytes_.data(); }

 private:
  Block& Bytes(const void* p, size_t n) {
    std::memcpy(bytes_.data() + used_, p, n);
    used_ += n;
    return *this;
  }
  std::vector<unsigned char> bytes_ = std::vector<unsigned char>(97, 0);
  size_t used_ = 0;
};

TEST(FrameParams, UnpacksInOrderAndClampsToDeclaredRanges) {
  const char* descriptor =
      "Ver=2.00\rPar1=S,Amount,-10,20,5\rPar2=F,Scale,2,0.1,-1.5,2.5,1.0\rPar3=B,Press\r"
      "Par4=T,Some,text\rPar5=C2,Flag,1\rPar6=L,Mode,3,A,B,C,2\rPar7=O,Tint,0x102030\r"
      "Par8=P,Spot,3,4\rPar9=I,Count,1,9,4Par10=G,Other,1";
  const struct {
    Block block;
    int32_t s;
    double f;
    int32_t c, l, o, p, i, g;
  } cases[] = {
      {Block().Int(7).Real(0.25).Int(1).Int(3).Int(0x00ABCDEF).Int(0x00040003).Int(9).Int(2), 7,
       0.25, 1, 3, 0xABCDEF, 0x40003, 9, 2},
      {Block().Int(-11).Real(-2.0).Int(-1).Int(0).Int(int32_t(0xFF123456)).Int(-1).Int(0).Int(5),
       -10, -1.5, 0, 1, 0x123456, -1, 1, 5},
      {Block()
           .Int(21)
           .Real(std::numeric_limits<double>::infinity())
           .Int(2)
           .Int(4)
           .Int(0)
           .Int(0)
           .Int(10)
           .Int(1),
       20, 2.5, 1, 3, 0, 0, 9, 1},
      {Block()
           .Int(0)
           .Real(std::numeric_limits<double>::quiet_NaN())
           .Int(0)
           .Int(1)
           .Int(0)
           .Int(0)
           .Int(1)
           .Int(1),
       0, -1.5, 0, 1, 0, 0, 1, 1},
  };
  for (const auto& c : cases) {
    const zdl::Params p = zdl::Params::Decode(descriptor, c.block.data());
    EXPECT_EQ(p.Int(1), c.s);
    EXPECT_EQ(p.Float(2), c.f);
    EXPECT_EQ(p.Int(3), 0);
    EXPECT_EQ(p.Int(4), 0);
    EXPECT_EQ(p.Int(5), c.c);
    EXPECT_EQ(p.Int(6), c.l);
    EXPECT_EQ(p.Int(7), c.o);
    EXPECT_EQ(p.Int(8), c.p);
    EXPECT_EQ(p.Int(9), c.i);
    EXPECT_EQ(p.Int(10), c.g);
    EXPECT_EQ(p.Int(0), 0);
    EXPECT_EQ(p.Int(13), 0);
  }
}

TEST(FrameParams, StopsAtShortEntryAndSkipsMalformedOnes) {
  const char* descriptor =
      "Par1=S,A,0,9,1\rPar2=L,Bad,x,A,1\rPar3=S,B,0,9,1\rPar4=\rPar5=S,C,0,9,1";
  const zdl::Params p = zdl::Params::Decode(descriptor, Block().Int(4).Int(8).Int(6).data());
  EXPECT_EQ(p.Int(1), 4);
  EXPECT_EQ(p.Int(2), 0) << "a list without a count has no value";
  EXPECT_EQ(p.Int(3), 8);
  EXPECT_EQ(p.Int(5), 0) << "entries after a short one are not read";
}

// Named parameter variables: each takes the next entries of the descriptor, an array one
// per element, converted to its type after the ranges are applied.
constexpr char kNamedDescriptor[] =
    "Ver=2.00\rPar1=S,Amount,-10,20,5\rPar2=F,Scale,2,0.1,-1.5,2.5,1.0\rPar3=O,Tint,000000\r"
    "Par4=C,One,0\rPar5=C,Two,1\r";
zdl::Values<int32_t, double, uint32_t, int32_t[2]> named;
auto& [amount, scale, tint, flags] = named;

TEST(FrameValues, KeepStoresEachEntryInItsVariable) {
  zdl::Keep<kNamedDescriptor, named>(zdl::Params::Decode(
      kNamedDescriptor, Block().Int(-11).Real(0.25).Int(int32_t(0xFFABCDEF)).Int(1).Int(7).data()));
  EXPECT_EQ(amount, -10);
  EXPECT_EQ(scale, 0.25);
  EXPECT_EQ(tint, 0xABCDEFu);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);
}

// The variables must match the entries one for one, or the effect does not compile.
template <class... T>
constexpr bool Follows(const char* descriptor) {
  return zdl::detail::Follows(descriptor, static_cast<zdl::Values<T...>*>(nullptr));
}
static_assert(Follows<int32_t, double, uint32_t, int32_t[2]>(kNamedDescriptor));
static_assert(Follows<int64_t, float, int32_t, int8_t, int8_t>(kNamedDescriptor));
static_assert(!Follows<int32_t, double, uint32_t, int32_t>(kNamedDescriptor), "too few");
static_assert(!Follows<int32_t, double, uint32_t, int32_t[3]>(kNamedDescriptor), "too many");
static_assert(!Follows<int32_t, int32_t, uint32_t, int32_t[2]>(kNamedDescriptor), "F as integer");
static_assert(!Follows<double, double, uint32_t, int32_t[2]>(kNamedDescriptor), "S as double");
static_assert(!Follows<int32_t>("Par1=B,Press\r") && !Follows<int32_t>("Par1=T,Say\r"),
              "buttons and texts have no value");
static_assert(!Follows<int32_t, int32_t>("Par1=S,A,0,9,1\rPar3=S,B,0,9,1\r"), "a gap");

// Rounding to nearest with ties to even is what the floating-point unit does by default.
TEST(FrameNumeric, NearestAgreesWithTheFpuRounding) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> wide(-2147483000.0, 2147483000.0), narrow(-600.0, 600.0);
  std::uniform_int_distribution<int32_t> integer(-1000000, 1000000);
  for (int i = 0; i < 200000; ++i) {
    const double v = i % 3 == 0 ? wide(rng) : i % 3 == 1 ? narrow(rng) : integer(rng) + 0.5;
    for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)}) {
      ASSERT_EQ(zdl::Nearest(w), int32_t(std::nearbyint(w))) << std::hexfloat << w;
    }
  }
}

// The scan must give ToPolar's values whatever order the offsets come in: rows of a
// picture about its centre, rows far out where the angle steps are many pixels wide and
// pixels come close to the boundaries between them, rows across the tracking limit, and
// random jumps.
TEST(FramePolarScan, GivesToPolarsValuesInAnyOrder) {
  auto expectRow = [](zdl::PolarScan& scan, int64_t y, int64_t from, int64_t to) {
    for (int64_t x = from; x <= to; ++x) {
      const zdl::Polar expected = zdl::ToPolar(x, y), got = scan.At(x, y);
      ASSERT_EQ(got.radius, expected.radius) << "(" << x << ", " << y << ")";
      ASSERT_EQ(got.angle, expected.angle) << "(" << x << ", " << y << ")";
    }
  };
  zdl::PolarScan scan;
  for (int64_t y = -600; y <= 600; ++y) expectRow(scan, y, -1000, 1000);
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<int64_t> far(-900000, 900000);
  for (int row = 0; row < 300; ++row) {
    const int64_t y = far(rng), x = far(rng);
    expectRow(scan, y, x, x + 3000);
  }
  const int64_t limit = int64_t{1} << 20;
  expectRow(scan, 3, limit - 5, limit + 5);
  expectRow(scan, -limit - 2, -10, 10);
  for (int i = 0; i < 100000; ++i) {
    const int64_t x = far(rng) % 50, y = far(rng) % 3;
    expectRow(scan, y, x, x + int64_t(i % 2));
  }
}

// The series values stay within the errors the effects' rounding tests allow for, in
// either lane: the arc tangent of offsets near and far in every direction within 3e-15
// from ToPolar's step and within 1e-14 from a neighbouring step, the cosine and sine of
// turns up to 20 (small ones included) within 5e-15.
TEST(FrameNearTrig, StaysWithinItsBoundsOfLibm) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int64_t> offset(-900000, 900000);
  for (int i = 0; i < 400000; ++i) {
    int64_t x[2], y[2];
    int32_t step[2];
    for (int lane = 0; lane < 2; ++lane) {
      do {
        x[lane] = offset(rng) >> (i % 19);
        y[lane] = offset(rng) >> ((i + lane) % 17);
      } while (x[lane] == 0 && y[lane] == 0);
      step[lane] = zdl::ToPolar(x[lane], y[lane]).angle;
    }
    const zdl::Pair dx = {double(x[0]), double(x[1])}, dy = {double(y[0]), double(y[1])};
    const int32_t shift = i % 3 - 1;  // the lane 1 step one below, at or one above its own
    const int32_t shifted = std::clamp(step[1] + shift, -512, 512);
    const zdl::Pair near = zdl::NearArcTangents(dx, dy, step[0], shifted);
    for (int lane = 0; lane < 2; ++lane) {
      const double bound = lane == 1 && shifted != step[1] ? 1e-14 : 3e-15;
      ASSERT_NEAR(near[lane], std::atan2(dy[lane], dx[lane]), bound)
          << "(" << x[lane] << ", " << y[lane] << ") from step " << (lane == 0 ? step[0] : shifted);
    }
  }
  std::uniform_real_distribution<double> turn(-20.0, 20.0);
  for (int i = 0; i < 400000; ++i) {
    const zdl::Pair t = {i % 4 == 0 ? turn(rng) * 1e-3 : turn(rng), turn(rng)};
    const zdl::Directions near = zdl::NearCosSins(t);
    for (int lane = 0; lane < 2; ++lane) {
      ASSERT_NEAR(near.cos[lane], std::cos(t[lane]), 5e-15) << std::hexfloat << t[lane];
      ASSERT_NEAR(near.sin[lane], std::sin(t[lane]), 5e-15) << std::hexfloat << t[lane];
    }
  }
}

// Along rows near and far from the centre, across its own row, the followed step off the
// centre is ToPolar's, or its neighbour's for an offset on the ray between them.
TEST(FrameRowSteps, FollowToPolarsStepsAlongARow) {
  std::mt19937_64 rng(9);
  std::uniform_int_distribution<int64_t> far(-900000, 900000);
  int64_t neighbours = 0, offsets = 0;
  const auto expectRow = [&](int64_t y, int64_t from, int64_t to) {
    zdl::RowSteps steps(from, y);
    for (int64_t x = from; x <= to; ++x) {
      const int32_t own = zdl::ToPolar(x, y).angle, followed = steps.At(x);
      if (x == 0 && y == 0) continue;  // no arc tangent is taken there
      ASSERT_LE(std::abs(followed - own), 1) << "(" << x << ", " << y << ")";
      neighbours += followed != own;
      ++offsets;
    }
  };
  for (const int64_t y : {-3, -1, 0, 1, 2, 50}) expectRow(y, -200, 200);
  for (int i = 0; i < 200; ++i) {
    const int64_t y = far(rng) >> (i % 20), x = far(rng) >> (i % 13);
    expectRow(y, x, x + 3000);
  }
  EXPECT_LT(neighbours * 10000, offsets) << neighbours << " of " << offsets;
}

// A kept value is reused only for the same coordinates as the last ones, and the very
// first pixel is computed whatever its coordinates, the centre's included.
TEST(FramePolarMemo, ComputesOncePerRunOfEqualCoordinates) {
  zdl::PolarMemo<int32_t> memo;
  int computed = 0;
  auto value = [&](const zdl::Polar& at) {
    ++computed;
    return at.radius * 1000 + at.angle;
  };
  const zdl::Polar sequence[] = {{0, 0}, {0, 0}, {1, 2}, {1, 2}, {1, 3}, {2, 3}, {1, 2}, {1, 2}};
  const int expectedComputations[] = {1, 1, 2, 2, 3, 4, 5, 5};
  for (size_t i = 0; i < std::size(sequence); ++i) {
    EXPECT_EQ(memo.Get(sequence[i], value), sequence[i].radius * 1000 + sequence[i].angle) << i;
    EXPECT_EQ(computed, expectedComputations[i]) << i;
  }
}

// The inline draws give Random()'s sequence from the same state and hand the state on.
TEST(FrameRandomDraws, FollowRandomFromTheKeptState) {
  uint32_t kept = 0;
  for (const uint32_t start : {0u, 1u, 0x9E3779B9u}) {
    kept = start;
    zdl::SeedRandom(start);
    {
      zdl::RandomDraws draws(kept);
      for (int i = 0; i < 1000; ++i) ASSERT_EQ(draws.Next(), zdl::Random()) << start << " " << i;
    }
    zdl::RandomDraws next(kept);
    EXPECT_EQ(next.Next(), zdl::Random()) << start;
  }
}

// Sliding sums agree with the nine pixels summed directly, on images down to one pixel,
// whether the pixels come one after another or with gaps and jumps between rows.
TEST(FrameRedBoxSums, AgreeWithTheBoxSummedDirectly) {
  std::mt19937 rng(5);
  EffectRecord& record = zdl::detail::record;
  for (const auto& [width, height] : {std::pair{1, 1}, {1, 6}, {6, 1}, {2, 2}, {9, 7}}) {
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (uint32_t& p : pixels) p = uint32_t(rng());
    record = {};
    record.src = pixels.data();
    record.width = width;
    record.height = height;
    auto direct = [&](int x, int y, bool repeated) {
      int sum = 0;
      for (int ny = y - 1; ny <= y + 1; ++ny) {
        for (int nx = x - 1; nx <= x + 1; ++nx) {
          const bool inside = nx >= 0 && nx < width && ny >= 0 && ny < height;
          if (!inside && !repeated) continue;
          sum += zdl::Red(pixels[size_t(std::clamp(ny, 0, height - 1)) * size_t(width) +
                                 size_t(std::clamp(nx, 0, width - 1))]);
        }
      }
      return sum;
    };
    zdl::RedBoxSums<zdl::BoxEdge::Repeated> repeated;
    zdl::RedBoxSums<zdl::BoxEdge::Nothing> nothing;
    for (int pass = 0; pass < 2; ++pass) {
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          if (pass == 1 && rng() % 3 == 0) continue;  // a gap in the row
          ASSERT_EQ(repeated.At(x, y), direct(x, y, true)) << x << "," << y;
          ASSERT_EQ(nothing.At(x, y), direct(x, y, false)) << x << "," << y;
        }
      }
    }
  }
  record = {};
}

// Angle steps by side tests against the arc tangent itself, in scan order and in random
// order, on the axes, across the turn at ±512 and right next to the halfway directions.
int32_t ArcTangentSteps(double y, double x) {
  return x == 0.0 && y == 0.0 ? 0 : zdl::Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi);
}

void ExpectSteps(zdl::AngleSteps& steps, double y, double x) {
  ASSERT_EQ(steps.Of(y, x), ArcTangentSteps(y, x)) << "(" << x << ", " << y << ")";
}

TEST(FrameAngleSteps, FollowsRowsAndColumns) {
  zdl::AngleSteps steps;
  for (int64_t y = -300; y <= 300; ++y) {
    for (int64_t x = -300; x <= 300; ++x) ExpectSteps(steps, double(y), double(x));
  }
  for (int64_t x = -300; x <= 300; ++x) {
    for (int64_t y = -300; y <= 300; ++y) ExpectSteps(steps, double(y), double(x));
  }
  // Rows of a large picture, far from the centre and across it.
  for (const int64_t y : {-40000000, -1, 0, 1, 3, 52000000}) {
    for (int64_t x = -60000000; x <= 60000000; x += 9973) ExpectSteps(steps, double(y), double(x));
  }
}

TEST(FrameAngleSteps, AnswersInRandomOrder) {
  zdl::AngleSteps steps;
  std::mt19937_64 rng(3);
  for (const int64_t scale : {int64_t{2}, int64_t{300}, int64_t{5000}, int64_t{1} << 40}) {
    std::uniform_int_distribution<int64_t> pick(-scale, scale);
    for (int i = 0; i < 200000; ++i) ExpectSteps(steps, double(pick(rng)), double(pick(rng)));
  }
}

// Steps 512 and -512 point the same way: the sign of y tells them apart, as the arc
// tangent does; on the negative x axis it is 512.
TEST(FrameAngleSteps, TellsTheTwoEndsOfTheTurnApart) {
  zdl::AngleSteps steps;
  const double cases[][3] = {{0.0, -5.0, 512},   {1.0, -1e6, 512},   {-1.0, -1e6, -512},
                             {0.0, -1e9, 512},   {-1.0, -1e9, -512}, {1.0, -1e9, 512},
                             {-1.0, -1e6, -512}, {0.0, -1.0, 512},   {0.0, 7.0, 0}};
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(steps.Of(c[0], c[1]), int32_t(c[2])) << "(" << c[1] << ", " << c[0] << ")";
      ExpectSteps(steps, c[0], c[1]);
    }
  }
}

// Whole-number points as close as they come to the directions halfway between two steps.
TEST(FrameAngleSteps, DecidesNextToTheHalfwayDirections) {
  zdl::AngleSteps steps;
  for (const double radius : {1e3, 1e6, 1e9, 1e12, 4e15}) {
    for (int32_t step = -512; step <= 512; ++step) {
      const double b = (step + 0.5) * std::numbers::pi / 512.0;
      const double x = std::nearbyint(radius * std::cos(b)),
                   y = std::nearbyint(radius * std::sin(b));
      for (const double dy : {-1.0, 0.0, 1.0}) ExpectSteps(steps, y + dy, x);
    }
  }
}

}  // namespace
