// Values of a pure function of two small indices, computed the first time a pixel needs
// them and kept for the library's lifetime, for effects that would otherwise repeat an
// arc tangent or a square root of the same integers millions of times.
#pragma once

#include <cstdint>

namespace zdl {

// Holds values 0..65534, stored plus one so that 0 means not yet computed.
template <int32_t kRows, int32_t kColumns>
class KnownValues {
 public:
  template <typename Compute>
  int32_t Get(int32_t row, int32_t column, Compute&& compute) {
    uint16_t& known = values_[row][column];
    if (known == 0) known = static_cast<uint16_t>(compute() + 1);
    return known - 1;
  }

 private:
  uint16_t values_[kRows][kColumns] = {};
};

}  // namespace zdl
