// Nearest-sample and linear resampling over PSImagePlane descriptors.
#include "filters/imageservices.h"

namespace {

// Does no range check: Position and the row test in Resample must have accepted v and h first.
// Offsets count from the plane's bounds, which need not start at 0.
uint8_t* Sample(const PSImagePlane& plane, int32_t v, int32_t h) {
  return static_cast<uint8_t*>(plane.data) + int64_t(v - plane.bounds.top) * plane.rowBytes +
         int64_t(h - plane.bounds.left) * plane.colBytes;
}

// 16-bit weighted blend, rounded.
int Blend(int a, int b, uint32_t fraction) {
  // The weights add up to 65536, and 0x8000 is the rounding half: 10 and 21 at fraction 0x8000
  // give 15.5, rounded to 16.
  return int((int64_t(a) * (65536 - fraction) + int64_t(b) * fraction + 0x8000) >> 16);
}

// The source sample position along one axis: whole part and fraction; false outside
// [first, last]. A position at the last sample has no neighbour to blend with.
bool Position(PIFixed coord, int32_t first, int32_t last, int16_t method, int32_t& whole,
              uint32_t& fraction) {
  if (method == 0) {
    // Rounds to the nearest sample, in 64 bits so that the largest coordinates do not overflow:
    // 2.5 becomes 3.
    whole = int32_t((int64_t(coord) + 0x8000) >> 16);
    fraction = 0;
  } else {
    // Rounds down, so the fraction is never negative: -0.25 gives whole -1 and fraction 0xC000.
    whole = coord >> 16;
    fraction = uint32_t(coord) & 0xFFFF;
  }
  if (whole < first || whole > last) return false;
  if (whole == last) fraction = 0;
  return true;
}

// The area must lie inside the destination, since Resample writes there unchecked. Source
// positions depend on the coordinates and are checked pixel by pixel.
bool Valid(const PSImagePlane* source, const PSImagePlane* destination, const PIRect16* area,
           const PIFixed* coords) {
  return source && destination && area && coords && source->data && destination->data &&
         source->bounds.top < source->bounds.bottom && source->bounds.left < source->bounds.right &&
         area->top >= destination->bounds.top && area->left >= destination->bounds.left &&
         area->bottom <= destination->bounds.bottom && area->right <= destination->bounds.right;
}

PIOSErr Resample(PSImagePlane* source, PSImagePlane* destination, PIRect16* area, PIFixed* coords,
                 int16_t method, bool twoD) {
  if (!Valid(source, destination, area, coords)) return piParamErr;
  const PIRect16& b = source->bounds;
  const int32_t width = area->right - area->left;
  for (int32_t v = area->top; v < area->bottom; ++v) {
    for (int32_t h = area->left; h < area->right; ++h) {
      // Coordinates run row by row over the area, in 2D as pairs with the vertical one first. In
      // an area 4 wide, the third pixel of the second row has i = 6 and uses coords[12] and
      // coords[13].
      const int64_t i = int64_t(v - area->top) * width + (h - area->left);
      int32_t x = 0, y = v;
      uint32_t fx = 0, fy = 0;
      if (!Position(coords[twoD ? 2 * i + 1 : i], b.left, b.right - 1, method, x, fx))
        return piParamErr;
      if (twoD && !Position(coords[2 * i], b.top, b.bottom - 1, method, y, fy)) return piParamErr;
      // In 1D the source row is the destination row itself, so it must exist in the source.
      if (!twoD && (y < b.top || y >= b.bottom)) return piParamErr;
      // The right neighbour is read only when it has weight; Position clears the fraction at the
      // last sample, which keeps x + 1 inside the plane. The same holds for fy and the row below.
      const int top = Blend(*Sample(*source, y, x), fx ? *Sample(*source, y, x + 1) : 0, fx);
      int value = top;
      if (fy) {
        const int bottom =
            Blend(*Sample(*source, y + 1, x), fx ? *Sample(*source, y + 1, x + 1) : 0, fx);
        value = Blend(top, bottom, fy);
      }
      *Sample(*destination, v, h) = uint8_t(value);
    }
  }
  return piNoErr;
}

}  // namespace

PIOSErr Interpolate1D(PSImagePlane* source, PSImagePlane* destination, PIRect16* area,
                      PIFixed* coords, int16_t method) {
  return Resample(source, destination, area, coords, method, false);
}

PIOSErr Interpolate2D(PSImagePlane* source, PSImagePlane* destination, PIRect16* area,
                      PIFixed* coords, int16_t method) {
  return Resample(source, destination, area, coords, method, true);
}
