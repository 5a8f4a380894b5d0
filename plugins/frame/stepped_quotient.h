// floor(t × scale / size) for a position t that mostly moves one step at a time, as a
// column does along a row: each step adds a fixed quotient and remainder instead of
// dividing again.
#pragma once

#include <cstdint>

namespace zdl {

class SteppedQuotient {
 public:
  // scale >= 0, size > 0.
  SteppedQuotient(int64_t scale, int64_t size)
      : scale_(scale), size_(size), stepQuotient_(scale / size), stepRemainder_(scale % size) {}

  // Moves to t >= 0; afterwards quotient() = floor(t × scale / size) and remainder() is
  // t × scale mod size.
  void MoveTo(int64_t t) {
    if (known_ && t == t_ + 1) {
      quotient_ += stepQuotient_;
      remainder_ += stepRemainder_;
      if (remainder_ >= size_) {
        remainder_ -= size_;
        ++quotient_;
      }
    } else if (!known_ || t != t_) {
      quotient_ = t * scale_ / size_;
      remainder_ = t * scale_ % size_;
      known_ = true;
    }
    t_ = t;
  }

  int64_t quotient() const { return quotient_; }
  int64_t remainder() const { return remainder_; }

 private:
  int64_t scale_, size_, stepQuotient_, stepRemainder_;
  bool known_ = false;
  int64_t t_ = 0, quotient_ = 0, remainder_ = 0;
};

}  // namespace zdl
