// The random generator of Random(), stepped inline for the effects that draw several
// numbers for every pixel: with a call per draw, each draw waits for the state the
// call before left in memory.
#pragma once

#include <cstdint>

namespace zdl {

// The draws of one run. As with Random(), the sequence starts at state 0 when the
// library is loaded and carries over from run to run: the library keeps the state
// (a zero-initialised variable of its own), the draws take it when the run starts and
// hand it back when they go. A library draws from this or from Random(), never both.
class RandomDraws {
 public:
  explicit RandomDraws(uint32_t& kept) : kept_(kept), state_(kept) {}
  ~RandomDraws() { kept_ = state_; }
  RandomDraws(const RandomDraws&) = delete;
  RandomDraws& operator=(const RandomDraws&) = delete;

  // 0..32767, the same as Random() from the same state.
  int32_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t& kept_;
  uint32_t state_;
};

}  // namespace zdl
