// Values that depend on nothing but a pixel's polar cell (radius and angle step about
// the image centre), kept for a whole run: later rows meet the same cells again.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "frame/numeric.h"
#include "frame/polar.h"
#include "frame/rows.h"

namespace zdl {

// On a photo a cell holds about seven pixels, mostly spread over several rows, so that
// remembering one cell per row works most of them out again. Effect libraries allocate
// nothing: the slots are fixed, radii share them modulo kRadii, and a slot knows which
// radius it holds. Neighbouring rows meet cells whose radii differ by far less.
template <typename T>
class PolarCells {
 public:
  // Drops what the last run kept: its source may have been another picture. A run reads
  // no radius beyond the image's farthest corner, so older slots above it stay unread.
  // A small picture has fewer pixels than there are slots to clear: it keeps nothing.
  void Forget() {
    const EffectRecord& r = Record();
    const int64_t cx = r.width >> 1, cy = r.height >> 1;
    const int64_t farthest =
        static_cast<int64_t>(std::sqrt(static_cast<double>(cx * cx + cy * cy))) + 2;
    const int64_t rows =
        ((farthest < kRadii ? farthest : kRadii) + 3) & ~int64_t{3};  // whole tiles
    keeping_ = rows * kAngles <= int64_t{r.width} * r.height;
    if (keeping_) std::memset(slots_, 0, static_cast<size_t>(rows) * kAngles * sizeof(Slot));
  }

  // Whether the value of the cell is still to be computed in a run that keeps values:
  // a small picture's samples are close at hand anyway.
  bool Awaits(const Polar& at) const { return keeping_ && SlotOf(at).radius != at.radius + 1; }

  template <typename Compute>
  T Get(const Polar& at, Compute&& compute) {
    if (!keeping_) return compute(at);
    Slot& slot = SlotOf(at);
    if (slot.radius != at.radius + 1) {
      slot.value = compute(at);
      slot.radius = at.radius + 1;
    }
    return slot.value;
  }

 private:
  static constexpr int64_t kRadii = 256;    // a power of two
  static constexpr int64_t kAngles = 1026;  // -512..512, and one more for whole tiles

  struct Slot {
    int32_t radius;  // radius + 1 of the value held; 0 when empty
    T value;
  };

  Slot& SlotOf(const Polar& at) { return slots_[Index(at)]; }
  const Slot& SlotOf(const Polar& at) const { return slots_[Index(at)]; }
  // Tiles of 4 radii by 2 angles: a pixel's neighbours in any direction mostly have
  // their slots in the same cache line or the next.
  static size_t Index(const Polar& at) {
    const int64_t radius = at.radius & (kRadii - 1), angle = at.angle + 512;
    return static_cast<size_t>(((radius >> 2) * (kAngles >> 1) + (angle >> 1)) * 8 +
                               (radius & 3) * 2 + (angle & 1));
  }

  bool keeping_ = false;
  alignas(64) Slot slots_[kRadii * kAngles];
};

// Per channel the sum of two samples (0..510 each) in one word, as the ray effects keep
// it for a cell: red from bit 18, green from bit 9, blue from bit 0.
struct SampleSums {
  static constexpr uint32_t Pack(int32_t red, int32_t green, int32_t blue) {
    return static_cast<uint32_t>(red) << 18 | static_cast<uint32_t>(green) << 9 |
           static_cast<uint32_t>(blue);
  }
  static constexpr int32_t Red(uint32_t sums) { return static_cast<int32_t>(sums >> 18); }
  static constexpr int32_t Green(uint32_t sums) {
    return static_cast<int32_t>((sums >> 9) & 0x1FF);
  }
  static constexpr int32_t Blue(uint32_t sums) { return static_cast<int32_t>(sums & 0x1FF); }
};

// ForEachPixel for the effects whose colour is made of the pixel's source and a value
// that depends on its polar cell alone: colour(source, cell(at, samples(at)), at) ->
// 0x00RRGGBB, with the cell's value computed about once per cell of the run from the
// source pixels whose indices samples(at) gives (an array of them). The scan runs a few
// pixels ahead and requests the samples of the cells there still to be computed, so that
// samples far apart in a large image are on their way from memory before they are
// needed; their indices wait in a queue for the computation.
template <typename T, typename SamplesFn, typename CellFn, typename ColourFn>
void ForEachPixelOfCell(PolarCells<T>& cells, SamplesFn&& samples, CellFn&& cell,
                        ColourFn&& colour) {
  cells.Forget();
  const EffectRecord& r = Record();
  const int64_t cx = r.width >> 1, cy = r.height >> 1;
  const int32_t right = ProcessedRows().right;
  constexpr int32_t kAhead = 8, kRing = 16;  // pixels; the rings hold those in between
  Polar ring[kRing] = {};
  int32_t row = -1, next = 0;  // the next pixel of the row to scan
  struct Requested {
    Polar at;
    decltype(samples(Polar{})) indices;
  };
  Requested queue[kRing] = {};  // in scan order, which is the order they are computed in
  uint32_t head = 0, tail = 0;
  auto compute = [&](const Polar& at) {
    // Cells met again before their pixel was reached are known by now.
    while (head != tail && !cells.Awaits(queue[head % kRing].at)) ++head;
    const Requested& first = queue[head % kRing];
    if (head != tail && first.at.radius == at.radius && first.at.angle == at.angle)
      return cell(at, queue[head++ % kRing].indices);
    return cell(at, samples(at));  // after unselected pixels: not requested
  };
  PolarScan scan;
  PolarMemo<T> memo;  // row neighbours often share their cell: no slot to look up
  ForEachPixel([&](int32_t x, int32_t y, uint32_t source) {
    if (y != row || next < x) {  // a new row, or unselected pixels skipped
      row = y;
      next = x;
      head = tail;
    }
    for (const int32_t last = right - x < kAhead ? right : x + kAhead; next <= last; ++next) {
      const Polar at = scan.At(next - cx, y - cy);
      const Polar& left = ring[(next - 1) & (kRing - 1)];
      if ((next == x || at.radius != left.radius || at.angle != left.angle) && cells.Awaits(at)) {
        if (tail - head == kRing) ++head;
        Requested& request = queue[tail++ % kRing];
        request = {at, samples(at)};
        for (const size_t i : request.indices) __builtin_prefetch(r.src + i);
      }
      ring[next & (kRing - 1)] = at;
    }
    const Polar& at = ring[x & (kRing - 1)];
    return colour(source, memo.Get(at, [&](const Polar& a) { return cells.Get(a, compute); }), at);
  });
}

}  // namespace zdl
