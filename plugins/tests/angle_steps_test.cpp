// Angle steps by side tests against the arc tangent itself, in scan order and in random
// order, on the axes, across the turn at ±512 and right next to the halfway directions.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "frame/angle_steps.h"

namespace {

int32_t ArcTangentSteps(double y, double x) {
  return x == 0.0 && y == 0.0 ? 0 : zdl::Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi);
}

void ExpectSteps(zdl::AngleSteps& steps, double y, double x) {
  ASSERT_EQ(steps.Of(y, x), ArcTangentSteps(y, x)) << "(" << x << ", " << y << ")";
}

TEST(AngleSteps, FollowsRowsAndColumns) {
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

TEST(AngleSteps, AnswersInRandomOrder) {
  zdl::AngleSteps steps;
  std::mt19937_64 rng(3);
  for (const int64_t scale : {int64_t{2}, int64_t{300}, int64_t{5000}, int64_t{1} << 40}) {
    std::uniform_int_distribution<int64_t> pick(-scale, scale);
    for (int i = 0; i < 200000; ++i) ExpectSteps(steps, double(pick(rng)), double(pick(rng)));
  }
}

// Steps 512 and -512 point the same way: the sign of y tells them apart, as the arc
// tangent does; on the negative x axis it is 512.
TEST(AngleSteps, TellsTheTwoEndsOfTheTurnApart) {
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
TEST(AngleSteps, DecidesNextToTheHalfwayDirections) {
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
