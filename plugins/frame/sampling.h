// Clamped source samples for the effects that displace pixels: along a ray from the
// image centre, the channel average of four samples, and the pixel loop of the effects
// that only move pixels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/numeric.h"
#include "frame/rows.h"

namespace zdl {

// Where SampleOnRay(radius, angle) reads.
inline size_t RayIndex(int64_t radius, int64_t angle) {
  const EffectRecord& r = Record();
  return ClampedIndex((r.width >> 1) + ((radius * Cos(angle)) >> 9),
                      (r.height >> 1) + ((radius * Sin(angle)) >> 9));
}

// ForEachPixel for the effects whose pixel is a source pixel from elsewhere:
// fn(x, y, source) gives that pixel's index (ClampedIndex, RayIndex). The indices of a
// run of pixels are all known before the first of them is read, so that reads landing
// all over a large image wait for memory together instead of one after another. The
// host's source and destination are separate pictures, so the order of the reads
// against the writes does not matter.
template <typename IndexFn>
void ForEachDisplacedPixel(IndexFn&& fn) {
  const EffectRecord& r = Record();
  const Rows rows = ProcessedRows();
  if (rows.empty) return;
  const bool masked = r.masked != 0;
  const size_t width = static_cast<size_t>(r.width);
  const uint32_t* const image = r.src;
  constexpr int32_t kRun = 64;
  constexpr size_t kUnselected = SIZE_MAX;
  size_t from[kRun];
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    const uint32_t* src = image + static_cast<size_t>(y) * width;
    uint32_t* dst = r.dst + static_cast<size_t>(y) * width;
    for (int32_t first = rows.left; first <= rows.right; first += kRun) {
      const int32_t count = rows.right - first + 1 < kRun ? rows.right - first + 1 : kRun;
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t source = src[first + i];
        from[i] = masked && (source & 0xFF000000u) == 0 ? kUnselected : fn(first + i, y, source);
        if (from[i] != kUnselected) __builtin_prefetch(image + from[i]);
      }
      for (int32_t i = 0; i < count; ++i) {
        if (from[i] == kUnselected) continue;
        dst[first + i] = (src[first + i] & 0xFF000000u) | (image[from[i]] & 0x00FFFFFFu);
      }
    }
    if (!RowFinished(y - rows.top + 1)) return;
  }
}

// The source at (cx + ((radius × cos) >> 9), cy + ((radius × sin) >> 9)) about the centre
// (width >> 1, height >> 1), held inside the image; a negative radius points the other way.
inline uint32_t SampleOnRay(int64_t radius, int64_t angle) {
  return Record().src[RayIndex(radius, angle)];
}

// Each channel of the four pixels summed and shifted right by 2.
constexpr uint32_t AverageOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return Pack((Red(a) + Red(b) + Red(c) + Red(d)) >> 2,
              (Green(a) + Green(b) + Green(c) + Green(d)) >> 2,
              (Blue(a) + Blue(b) + Blue(c) + Blue(d)) >> 2);
}

}  // namespace zdl
