// Rounded square roots of small sums of squares in whole numbers, for pixel loops that
// need one at every pixel.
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

}  // namespace zdl
