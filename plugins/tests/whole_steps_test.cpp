// Quotients carried from column to column and rounded roots in integers, against
// the division and the rounded double square root they stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frame/numeric.h"
#include "frame/stepped_quotient.h"
#include "frame/whole_steps.h"

namespace {

TEST(WholeSteps, RoundedRootIsTheRoundedSquareRoot) {
  for (int64_t a = -300; a <= 300; ++a) {
    for (int64_t b = -300; b <= 300; ++b) {
      const double x = double(a), y = double(b);
      ASSERT_EQ(zdl::RoundedRoot(a, b), zdl::Nearest(std::sqrt(x * x + y * y))) << a << ", " << b;
    }
  }
  // Sums of squares next to k² + k, where the rounding turns, up to the 2^20 limit.
  for (int64_t k = 1; k < (int64_t{1} << 20); k += 997) {
    for (int64_t n = k * k + k - 2; n <= k * k + k + 2; ++n) {
      const int64_t a = int64_t(std::sqrt(double(n)));
      const int64_t rest = n - a * a;
      const int64_t b = int64_t(std::sqrt(double(rest)));
      const double x = double(a), y = double(b);
      ASSERT_EQ(zdl::RoundedRoot(a, b), zdl::Nearest(std::sqrt(x * x + y * y))) << a << ", " << b;
    }
  }
}

// Rows of columns from left of 0 to the right edge, rows that start anywhere, and columns
// skipped (as unselected pixels are), for factors of either sign and divisors small and
// large.
TEST(WholeSteps, SteppedQuotientIsTheTruncatedQuotient) {
  std::mt19937 rng(9);
  const int64_t factors[] = {-3500, -14, 0, 1, 14, 640, 3500, 65535};
  const int64_t divisors[] = {1, 2, 7, 160, 641, 6000, 65535};
  for (const int64_t factor : factors) {
    for (const int64_t divisor : divisors) {
      zdl::SteppedQuotient quotient(factor, divisor);
      for (int row = 0; row < 20; ++row) {
        const int64_t first = row % 3 == 0 ? -2 : int64_t(rng() % 500);
        for (int64_t x = first; x < first + 700; x += rng() % 7 == 0 ? 2 : 1) {
          ASSERT_EQ(quotient.TruncatedAt(x), x * factor / divisor)
              << x << " * " << factor << " / " << divisor;
        }
      }
    }
  }
}

}  // namespace
