// floor(t × scale / size) for a position t that mostly moves one step at a time, as a
// column does along a row: each step adds or takes away a fixed quotient and remainder
// instead of dividing again.
#pragma once

#include <cstdint>

namespace zdl {

class SteppedQuotient {
 public:
  // size > 0; scale and the positions of any sign, their products within int64.
  SteppedQuotient(int64_t scale, int64_t size) : scale_(scale), size_(size) {
    Divide(scale, stepQuotient_, stepRemainder_);
  }

  // Moves to t; afterwards quotient() = floor(t × scale / size) and remainder() is what
  // is left over, 0..size-1. A move by one either way (or none) is taken without a branch
  // on its direction, which along a row changes without pattern.
  void MoveTo(int64_t t) {
    const int64_t step = t - t_;
    if (known_ && step >= -1 && step <= 1) {
      quotient_ += step * stepQuotient_;
      remainder_ += step * stepRemainder_;
      const int64_t over = remainder_ >= size_ ? 1 : 0, under = remainder_ < 0 ? 1 : 0;
      remainder_ += (under - over) * size_;
      quotient_ += over - under;
    } else {
      Divide(t * scale_, quotient_, remainder_);
      known_ = true;
    }
    t_ = t;
  }

  // Moves to t and gives t × scale / size as C++ divides it.
  int64_t TruncatedAt(int64_t t) {
    MoveTo(t);
    return truncated();
  }

  int64_t quotient() const { return quotient_; }
  int64_t remainder() const { return remainder_; }
  // t × scale / size as C++ divides: rounded toward zero.
  int64_t truncated() const { return quotient_ + (quotient_ < 0 && remainder_ != 0 ? 1 : 0); }

 private:
  void Divide(int64_t n, int64_t& quotient, int64_t& remainder) const {
    quotient = n / size_;
    remainder = n % size_;
    if (remainder < 0) {
      remainder += size_;
      --quotient;
    }
  }

  int64_t scale_, size_;
  int64_t stepQuotient_ = 0, stepRemainder_ = 0;
  bool known_ = false;
  int64_t t_ = 0, quotient_ = 0, remainder_ = 0;
};

}  // namespace zdl
