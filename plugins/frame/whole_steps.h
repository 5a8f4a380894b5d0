// Whole-number values the pixel loops need at every pixel, worked out without their
// division or rounding: column quotients carried from column to column, and rounded
// square roots of small sums of squares.
#pragma once

#include <cmath>
#include <cstdint>

namespace zdl {

// nearest(sqrt(a² + b²)) for whole numbers below 2^20, as Nearest(std::sqrt(a² + b²)) in
// doubles gives it: the sum is exact in a double and the truncated square root is its
// integer square root k; nearest is k + 1 exactly when a² + b² > k² + k, a tie being
// impossible.
inline int64_t RoundedRoot(int64_t a, int64_t b) {
  const int64_t n = a * a + b * b;
  const int64_t k = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  return n > k * k + k ? k + 1 : k;
}

// (x × factor) / divisor, truncated, for factor >= 0, divisor > 0 and x met mostly one column
// after the last. From one column to the next, right of 0, the quotient and the remainder
// grow by factor's own quotient and remainder; any other x divides.
class ColumnQuotient {
 public:
  ColumnQuotient(int64_t factor, int64_t divisor)
      : factor_(factor),
        divisor_(divisor),
        stepQuotient_(factor / divisor),
        stepRest_(factor % divisor) {}

  int64_t At(int64_t x) {
    if (known_ && x == x_ + 1 && x > 0) {
      quotient_ += stepQuotient_;
      rest_ += stepRest_;
      if (rest_ >= divisor_) {
        rest_ -= divisor_;
        ++quotient_;
      }
    } else {
      quotient_ = x * factor_ / divisor_;
      rest_ = x * factor_ % divisor_;
      known_ = true;
    }
    x_ = x;
    return quotient_;
  }

 private:
  int64_t factor_, divisor_, stepQuotient_, stepRest_;
  bool known_ = false;
  int64_t x_ = 0, quotient_ = 0, rest_ = 0;
};

}  // namespace zdl
