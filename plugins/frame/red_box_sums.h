// Red sums of the 3x3 box around the pixels of a row, taken left to right, from the
// sums of its three columns: a pixel right after the previous one reuses two of them.
#pragma once

#include <cstdint>

#include "frame/effect.h"
#include "frame/numeric.h"

namespace zdl {

// What a box reaching past the image's edge counts there.
enum class BoxEdge {
  Repeated,  // the nearest pixel inside
  Nothing,   // 0
};

template <BoxEdge kEdge>
class RedBoxSums {
 public:
  // The sum of the box around (x, y), inside the image.
  int32_t At(int32_t x, int32_t y) {
    if (y != row_) StartRow(y);
    if (x == column_ + 1) {
      left_ = middle_;
      middle_ = right_;
    } else {
      left_ = ColumnSum(x - 1);
      middle_ = ColumnSum(x);
    }
    right_ = ColumnSum(x + 1);
    column_ = x;
    return left_ + middle_ + right_;
  }

 private:
  void StartRow(int32_t y) {
    const EffectRecord& r = Record();
    const int64_t width = r.width;
    const bool first = y == 0, last = y + 1 >= r.height;
    if constexpr (kEdge == BoxEdge::Repeated) {
      above_ = r.src + (first ? y : y - 1) * width;
      below_ = r.src + (last ? y : y + 1) * width;
    } else {
      above_ = first ? nullptr : r.src + (y - 1) * width;
      below_ = last ? nullptr : r.src + (y + 1) * width;
    }
    middle_row_ = r.src + y * width;
    row_ = y;
    column_ = INT32_MIN;  // none of the kept sums is of this row
  }

  int32_t ColumnSum(int64_t x) const {
    const int64_t last = Record().width - 1;
    if constexpr (kEdge == BoxEdge::Repeated) {
      x = x < 0 ? 0 : x > last ? last : x;
    } else if (x < 0 || x > last) {
      return 0;
    }
    int32_t sum = Red(middle_row_[x]);
    if (kEdge == BoxEdge::Repeated || above_ != nullptr) sum += Red(above_[x]);
    if (kEdge == BoxEdge::Repeated || below_ != nullptr) sum += Red(below_[x]);
    return sum;
  }

  const uint32_t *above_ = nullptr, *middle_row_ = nullptr, *below_ = nullptr;
  int32_t row_ = -1, column_ = INT32_MIN;
  int32_t left_ = 0, middle_ = 0, right_ = 0;
};

}  // namespace zdl
