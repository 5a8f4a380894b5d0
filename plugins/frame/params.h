// Parameter values of an effect, decoded from the host's packed block by the types and
// ranges its own descriptor declares.
#pragma once

#include <cstdint>

namespace zdl {

inline constexpr int kMaxParameters = 12;

class Params {
 public:
  // Values by 1-based parameter number, as the descriptor numbers them. Parameters
  // without a value (buttons, texts) and numbers out of range read as 0.
  int32_t Int(int number) const { return Valid(number) ? ints_[number] : 0; }
  double Float(int number) const { return Valid(number) ? floats_[number] : 0.0; }

  // Unpacks `block` (ZDL_PARAMETER_BLOCK_SIZE bytes) in the order of the "Par" entries
  // of `descriptor`; every value is brought into the range its entry declares.
  static Params Decode(const char* descriptor, const unsigned char* block);

 private:
  static bool Valid(int number) { return number >= 1 && number <= kMaxParameters; }

  int32_t ints_[kMaxParameters + 1] = {};
  double floats_[kMaxParameters + 1] = {};
};

}  // namespace zdl
