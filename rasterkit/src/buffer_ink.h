// How a drawing colour is put into a pixel: stored, or, with bit 31 set, its low 31 bits
// XORed in.
#pragma once

#include <cstdint>

namespace rasterkit {

class Ink {
 public:
  explicit Ink(uint32_t colour)
      : keep_(colour & 0x80000000u ? 0xFFFFFFFFu : 0u),
        value_(keep_ ? colour & 0x7FFFFFFFu : colour) {}
  bool IsXor() const { return keep_ != 0; }
  void Apply(uint32_t& pixel) const { pixel = (pixel & keep_) ^ value_; }

 private:
  uint32_t keep_;   // bits of the old pixel that survive
  uint32_t value_;  // bits stored or toggled
};

}  // namespace rasterkit
