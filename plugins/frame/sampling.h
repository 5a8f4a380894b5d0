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

namespace detail {

constexpr size_t kUnselected = SIZE_MAX;  // the index of a pixel left as it is

// The source indices of the pixels first..stop-1 of a row into found, each pixel requested
// as soon as its index is known. Apart from the copy below, so that each loop keeps its
// own values in registers.
template <typename IndexFn>
[[gnu::noinline]] void FindSources(IndexFn& fn, int32_t y, int64_t first, int64_t stop,
                                   const uint32_t* src, bool masked, size_t* found) {
  const uint32_t* const image = Record().src;
  for (int64_t x = first; x < stop; ++x) {
    const uint32_t source = src[x];
    const size_t at = masked && (source & 0xFF000000u) == 0
                          ? kUnselected
                          : static_cast<size_t>(fn(static_cast<int32_t>(x), y, source));
    if (at != kUnselected) __builtin_prefetch(image + at);
    found[x - first] = at;
  }
}

// The found sources' colours into dst[first..stop-1] under the row's own flag bytes.
[[gnu::noinline]] inline void CopySources(const size_t* found, int64_t first, int64_t stop,
                                          const uint32_t* src, uint32_t* dst) {
  const uint32_t* const image = Record().src;
  for (int64_t x = first; x < stop; ++x) {
    const size_t at = found[x - first];
    if (at != kUnselected) dst[x] = (src[x] & 0xFF000000u) | (image[at] & 0x00FFFFFFu);
  }
}

}  // namespace detail

// The pixels left..right of row y for ForEachDisplacedPixel and its strips, a batch at a
// time: the indices of one batch are found and their pixels requested while the pixels of
// the batch before are copied, so that reads landing all over a large image wait for
// memory together instead of one after another. fn sees the pixels in order, left to
// right.
template <typename IndexFn>
void DisplaceSpan(int32_t y, int32_t left, int32_t right, IndexFn& fn) {
  const EffectRecord& r = Record();
  const bool masked = r.masked != 0;
  const size_t width = static_cast<size_t>(r.width);
  const uint32_t* src = r.src + static_cast<size_t>(y) * width;
  uint32_t* dst = r.dst + static_cast<size_t>(y) * width;
  constexpr int64_t kBatch = 64;
  size_t found[2][kBatch];
  const int64_t end = int64_t{right} + 1;
  for (int64_t first = left, k = 0;; first += kBatch, k ^= 1) {
    if (first < end) {
      detail::FindSources(fn, y, first, first + kBatch < end ? first + kBatch : end, src, masked,
                          found[k]);
    }
    if (first > left)
      detail::CopySources(found[k ^ 1], first - kBatch, first < end ? first : end, src, dst);
    if (first >= end) return;
  }
}

// ForEachPixel for the effects whose pixel is a source pixel from elsewhere:
// fn(x, y, source) gives that pixel's index (ClampedIndex, RayIndex). The host's source
// and destination are separate pictures, so the order of the reads against the writes
// does not matter.
template <typename IndexFn>
void ForEachDisplacedPixel(IndexFn&& fn) {
  const Rows rows = ProcessedRows();
  if (rows.empty) return;
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    DisplaceSpan(y, rows.left, rows.right, fn);
    if (!RowFinished(y - rows.top + 1)) return;
  }
}

// ForEachDisplacedPixel in upright strips, each from the top down, for the effects whose
// sources lie up to reachColumns to the right and reachRows above or below: the sources
// of a strip's recent rows, (strip + reachColumns) x reachRows pixels, then stay in the
// last-level cache, where whole rows of a large image would outgrow it and fetch every
// source again from memory. A strip is never narrower than the reach, so that no source
// is fetched for more than about two strips. Progress counts the rows of all strips in
// proportion, as whole rows.
template <typename IndexFn>
void ForEachDisplacedPixelInStrips(int64_t reachColumns, int64_t reachRows, IndexFn&& fn) {
  const Rows rows = ProcessedRows();
  if (rows.empty) return;
  constexpr int64_t kWindowWords = int64_t{12} << 18;  // 12 MB of pixel words
  const int64_t columns = int64_t{rows.right} - rows.left + 1, height = int64_t{rows.bottom} - rows.top + 1;
  int64_t strip = kWindowWords / (reachRows + 1) - reachColumns;
  if (strip < reachColumns) strip = reachColumns;
  if (strip < 1 || strip > columns) strip = columns;
  const int64_t strips = (columns + strip - 1) / strip;
  int64_t reported = 0;
  for (int64_t k = 0; k < strips; ++k) {
    const int32_t left = static_cast<int32_t>(rows.left + k * strip);
    const int32_t right = static_cast<int32_t>(left + strip - 1 < rows.right ? left + strip - 1 : rows.right);
    for (int32_t y = rows.top; y <= rows.bottom; ++y) {
      DisplaceSpan(y, left, right, fn);
      const int64_t done = (k * height + (y - rows.top + 1)) / strips;
      if (done > reported) {
        reported = done;
        if (!RowFinished(static_cast<int32_t>(done))) return;
      }
    }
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
