// Division by a divisor that stays the same over many quotients, by a multiplication
// that gives exactly the quotients of the division.
#pragma once

#include <cstdint>
#include <type_traits>

namespace zdl {

// For numerators |n| < 2^kBits and divisors 1 <= d < 2^31. With 2^l >= d and
// m = ceil(2^(kBits + l) / d), m d exceeds 2^(kBits + l) by less than d <= 2^l, so that
// |n| m / 2^(kBits + l) exceeds |n| / d by less than 1 / d and its floor is floor(|n| / d).
template <int kBits>
class Reciprocal {
 public:
  constexpr Reciprocal() : Reciprocal(1) {}
  constexpr explicit Reciprocal(int64_t d) {
    while ((int64_t{1} << shift_) < d) ++shift_;
    // 2^(kBits + l) / d, for large kBits in two steps of at most 63 bits each (the
    // remainder is below d < 2^31).
    constexpr int kSplit = kBits + 31 < 64 ? 0 : 32;
    const uint64_t divisor = static_cast<uint64_t>(d);
    const uint64_t high = uint64_t{1} << (shift_ + kBits - kSplit);
    const uint64_t low = (high % divisor) << kSplit;
    multiplier_ = (high / divisor << kSplit) + low / divisor + (low % divisor != 0 ? 1 : 0);
    shift_ += kBits;
  }

  // n / d rounded toward zero, as the division rounds.
  constexpr int64_t Divide(int64_t n) const {
    const uint64_t magnitude = static_cast<uint64_t>(n < 0 ? -n : n);
    const int64_t q = static_cast<int64_t>((Product{magnitude} * multiplier_) >> shift_);
    return n < 0 ? -q : q;
  }

 private:
  // |n| m < 2^(2 kBits + 1)
  using Product = std::conditional_t<2 * kBits + 1 <= 64, uint64_t, unsigned __int128>;
  int shift_ = 0;  // kBits + l once made
  uint64_t multiplier_ = 0;
};

}  // namespace zdl
