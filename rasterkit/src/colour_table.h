// A small open-addressed table from 24-bit colours to a 32-bit value each, for images and
// palettes with few distinct colours: counting an image's colours, finding an entry by colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rasterkit {

class ColourTable {
 public:
  // Room for limit colours, in at least twice as many slots.
  explicit ColourTable(size_t limit) : limit_(limit) {
    size_t slots = 16;
    while (slots < 2 * limit) slots *= 2;
    mask_ = slots - 1;
    keys_.assign(slots, kEmpty);
    values_.assign(slots, 0);
  }

  // The value of colour (its low 24 bits), added as 0 when new; null when it is new and the
  // table already holds limit colours.
  uint32_t* Slot(uint32_t colour) {
    colour &= 0xFFFFFF;
    for (size_t i = Hash(colour);; i = (i + 1) & mask_) {
      if (keys_[i] == colour) return &values_[i];
      if (keys_[i] == kEmpty) {
        if (size_ == limit_) return nullptr;
        ++size_;
        keys_[i] = colour;
        return &values_[i];
      }
    }
  }

  // The value of colour (its low 24 bits); null when the colour is not in the table.
  const uint32_t* Find(uint32_t colour) const {
    colour &= 0xFFFFFF;
    for (size_t i = Hash(colour);; i = (i + 1) & mask_) {
      if (keys_[i] == colour) return &values_[i];
      if (keys_[i] == kEmpty) return nullptr;
    }
  }

  size_t Size() const { return size_; }

  // Calls f(colour, value) for every colour in the table.
  template <class F>
  void ForEach(F f) const {
    for (size_t i = 0; i <= mask_; ++i)
      if (keys_[i] != kEmpty) f(keys_[i], values_[i]);
  }

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no colour has bits above 23
  size_t Hash(uint32_t colour) const { return (colour * 0x9E3779B1u >> 7) & mask_; }

  size_t limit_, mask_ = 0, size_ = 0;
  std::vector<uint32_t> keys_, values_;
};

}  // namespace rasterkit
