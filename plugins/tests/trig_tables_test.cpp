/*
 * Pins selected rows of the sine and tangent tables and checks the rest against std:: maths,
 * within the tolerance each table needs.
 */
#include "tables/trig_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct Row {
  int index;
  int32_t value;
};

TEST(TrigTables, SineRows) {
  const Row rows[] = {{0, 0},   {1, 3},      {2, 6},     {128, 362}, {256, 512},
                      {512, 0}, {768, -512}, {1023, -3}, {1279, 511}};
  for (const Row& r : rows) EXPECT_EQ(zdl::SineTable()[r.index], r.value) << "sine row " << r.index;
}

TEST(TrigTables, SineIsTruncatedFormulaAndCosineIsShifted) {
  for (int i = 0; i < zdl::kSineEntries; ++i) {
    const double exact = 512.0 * std::sin(2.0 * std::numbers::pi * i / 1024.0);
    // The table may not exceed the exact value in size, which together with the next check means
    // truncation towards zero. The 1e-9 absorbs rounding in std::sin.
    EXPECT_LE(std::fabs(zdl::SineTable()[i]), std::fabs(exact) + 1e-9) << i;
    EXPECT_LT(std::fabs(exact - zdl::SineTable()[i]), 1.0) << i;
  }
  // Compares pointers: the cosine table is the sine array entered a quarter turn later, not a
  // copy.
  EXPECT_EQ(zdl::CosineTable(), zdl::SineTable() + 256);
  EXPECT_EQ(zdl::CosineTable()[0], 512);
  EXPECT_EQ(zdl::CosineTable()[512], -512);
}

TEST(TrigTables, TangentRows) {
  const Row rows[] = {{0, -6},       {1, 6},        {2, 12},        {64, 424},
                      {128, 1024},   {192, 2471},   {255, 167761},  {256, -167772},
                      {257, -83463}, {384, -1017},  {511, -6},      {512, 6},
                      {640, 1030},   {767, 167772}, {768, -167772}, {1023, -6}};
  for (const Row& r : rows)
    EXPECT_EQ(zdl::TangentTable()[r.index], r.value) << "tangent row " << r.index;
}

TEST(TrigTables, TangentApproximatesFormulaAwayFromPoles) {
  for (int i = 0; i < zdl::kTangentEntries; ++i) {
    if (std::abs(i % 512 - 256) <= 6) continue;  // the poles and the rows pinned beside them
    const double exact = 1024.0 * std::tan(2.0 * std::numbers::pi * i / 1024.0);
    // The fixed 8 covers rows near zero, such as row 512, which holds 6 where the tangent is 0.
    EXPECT_NEAR(zdl::TangentTable()[i], exact, 8.0 + std::fabs(exact) * 1e-3) << i;
  }
}

}  // namespace
