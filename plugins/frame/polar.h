// Polar coordinates of offsets met in scan order: ToPolar's values, with the square
// root and the arc tangent replaced by integer and sign tests while the offset moves one
// column to the right. Any other move, and any offset close to a boundary between two
// angle steps, computes them afresh, so the values are ToPolar's bit for bit.
#pragma once

#include <cstdint>

#include "frame/numeric.h"
#include "frame/rows.h"

namespace zdl {

// Rays from the centre in increasing angle: sector s of the turn lies between ray s and
// ray s + 1, for s in 0..sectors-1.
struct Rays {
  const double* cos;
  const double* sin;
  int32_t sectors;
};

// The boundaries between ToPolar's angle steps -512..512: ray i at (i - 512.5) × pi / 512,
// sector i the step i - 512; rays 0..1023 are a whole turn in half-step places.
extern const Rays kStepRays;

// Moves `sector` to the sector that holds the direction of the offset (x, y), when that
// is at most a few sectors away and clear of every ray on the way; false when the caller
// has to decide with its exact formula. The sign of cos(b) y - sin(b) x is the side of
// the ray b the offset lies on; within the margin (far beyond the rounding error of both
// this test and an arc tangent) the side is left to the caller.
inline bool FollowSector(const Rays& rays, double x, double y, int32_t& sector) {
  constexpr int kMaxMoves = 4;  // near the centre a column spans many sectors
  const double margin = ((x < 0 ? -x : x) + (y < 0 ? -y : y)) * 1e-9;
  for (int moves = 0; moves <= kMaxMoves; ++moves) {
    const double above = rays.cos[sector + 1] * y - rays.sin[sector + 1] * x;
    if (above > -margin) {
      if (above < margin || sector + 1 == rays.sectors) return false;
      ++sector;
      continue;
    }
    const double below = rays.cos[sector] * y - rays.sin[sector] * x;
    if (below < margin) {
      if (below > -margin || sector == 0) return false;
      --sector;
      continue;
    }
    return true;
  }
  return false;
}

class PolarScan {
 public:
  Polar At(int64_t dx, int64_t dy) {
    if (tracking_ && dy == dy_ && dx == dx_ + 1 && dx < kLimit) {
      n_ += 2 * dx - 1;
      dx_ = dx;
      // nearest(sqrt(n)) = k exactly when k² - k < n <= k² + k; n >= 1 off the centre row.
      int64_t k = at_.radius;
      while (n_ > k * k + k) ++k;
      while (n_ <= k * k - k) --k;
      int32_t sector = at_.angle + 512;
      if (FollowSector(kStepRays, static_cast<double>(dx), static_cast<double>(dy), sector)) {
        // Returned from the values in hand: a read of the stored pair would wait for the
        // two narrower stores to reach it.
        const Polar at{static_cast<int32_t>(k), sector - 512};
        at_ = at;
        return at;
      }
    }
    return Restart(dx, dy);
  }

 private:
  // Offsets at most this far from the centre keep n exact in a double and leave the
  // rounding boundaries of the radius far from the square root's rounding error.
  static constexpr int64_t kLimit = int64_t{1} << 20;

  Polar Restart(int64_t dx, int64_t dy);

  bool tracking_ = false;            // the row is off the centre row and inside the limit
  int64_t dx_ = 0, dy_ = 0, n_ = 0;  // the last offset and dx² + dy²
  Polar at_{0, 0};
};

// A value that depends on the polar coordinates alone, kept for the next pixel: in a row
// neighbours often share their coordinates, and then compute(at) is not called again.
template <typename T>
class PolarMemo {
 public:
  template <typename Compute>
  T Get(const Polar& at, Compute&& compute) {
    if (!known_ || at.radius != at_.radius || at.angle != at_.angle) {
      value_ = compute(at);
      at_ = at;
      known_ = true;
    }
    return value_;
  }

 private:
  bool known_ = false;
  Polar at_{0, 0};
  T value_{};
};

// ForEachPixel for the effects whose colour depends on nothing but the polar coordinates
// about the image centre (width >> 1, height >> 1): colour(at) -> 0x00RRGGBB, computed
// once for each run of neighbours with equal coordinates.
template <typename ColourFn>
void ForEachPolarPixel(ColourFn&& colour) {
  const EffectRecord& r = Record();
  const int64_t cx = r.width >> 1, cy = r.height >> 1;
  PolarScan scan;
  PolarMemo<uint32_t> memo;
  ForEachPixel(
      [&](int32_t x, int32_t y, uint32_t) { return memo.Get(scan.At(x - cx, y - cy), colour); });
}

}  // namespace zdl
