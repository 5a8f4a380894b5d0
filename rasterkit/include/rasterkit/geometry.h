// Small value types the library's interfaces are written in: points and sizes,
// inclusive rectangles and 2x2 matrices, with the shared geometric constants.
#pragma once

#include <cstdint>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

template <typename T>
struct Pair {
  T x{};
  T y{};
  constexpr Pair() = default;
  constexpr Pair(T x_, T y_) : x(x_), y(y_) {}
  friend constexpr bool operator==(const Pair&, const Pair&) = default;
};

// Inclusive on all four sides; empty when right < left or bottom < top.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = -1;
  int32_t bottom = -1;
  constexpr Rect() = default;
  constexpr Rect(int32_t l, int32_t t, int32_t r, int32_t b)
      : left(l), top(t), right(r), bottom(b) {}
  constexpr bool Empty() const { return right < left || bottom < top; }
  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The common part of a and b; empty (see Rect::Empty) when they do not meet.
constexpr Rect Intersection(const Rect& a, const Rect& b) {
  return Rect(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
              a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
}

struct Matrix2D {
  double a11 = 1, a12 = 0, a21 = 0, a22 = 1;
};

extern const Pair<int> PointZero, PointOne, PointUnitX, PointUnitY;
extern const Pair<double> Vector2DZero, Vector2DOne, Vector2DUnitX, Vector2DUnitY;
extern const Matrix2D Matrix2DUnit;

}  // namespace rasterkit
