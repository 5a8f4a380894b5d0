// The run over the rectangle: selection test, flag byte, progress and stop; and
// reading the source, clamped to the whole image.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/effect.h"

namespace zdl {

// Source pixel word (flag byte included) at a position inside the image.
inline uint32_t Source(int64_t x, int64_t y) {
  const EffectRecord& r = Record();
  return r.src[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)];
}

// Index of the source pixel at x held to 0..width-1 and y to 0..height-1.
inline size_t ClampedIndex(int64_t x, int64_t y) {
  const EffectRecord& r = Record();
  x = x < 0 ? 0 : x >= r.width ? r.width - 1 : x;
  y = y < 0 ? 0 : y >= r.height ? r.height - 1 : y;
  return static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x);
}

// Source pixel word with x held to 0..width-1 and y to 0..height-1.
inline uint32_t SampleClamped(int64_t x, int64_t y) { return Record().src[ClampedIndex(x, y)]; }

// Reports `rows` finished rows when the run reports progress; false when the host
// asks to stop.
bool RowFinished(int32_t rows);

// The processed rectangle: the record's, held inside the image. Empty (nothing to do)
// when there are no pixels or no rows.
struct Rows {
  int32_t left, top, right, bottom;
  bool empty;
};
Rows ProcessedRows();

// Calls run unless the record leaves nothing to process: no image, or no pixel of the
// rectangle inside it. Effects then never divide by an empty size nor read a pixel that
// is not there. A rectangle with rows but no columns reports its rows as progress, as
// the row loop does.
void RunUnlessEmpty(void (*run)());

// Calls fn(x, y, source) -> 0x00RRGGBB for every selected pixel of the rectangle, row
// by row, left to right, and writes the result with the source's flag byte. After each
// row it reports reported(rows finished so far) as progress; false when the host asked
// to stop, which ends the loop at once.
template <typename PixelFn, typename ReportFn>
bool ForEachPixelReporting(PixelFn&& fn, ReportFn&& reported) {
  const EffectRecord& r = Record();
  const Rows rows = ProcessedRows();
  if (rows.empty) return true;
  // Held in locals: a store to dst might alias the record for all the compiler knows.
  const bool masked = r.masked != 0;
  const size_t width = static_cast<size_t>(r.width);
  for (int32_t y = rows.top; y <= rows.bottom; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * width;
    const uint32_t* src = r.src + rowStart;
    uint32_t* dst = r.dst + rowStart;
    const auto put = [&fn, src, dst, y](int32_t x) {
      dst[x] = (src[x] & 0xFF000000u) | (static_cast<uint32_t>(fn(x, y, src[x])) & 0x00FFFFFFu);
    };
    // Without a selection every pixel is written, a loop the compiler can vectorise.
    if (masked) {
      for (int32_t x = rows.left; x <= rows.right; ++x)
        if ((src[x] & 0xFF000000u) != 0) put(x);
    } else {
      for (int32_t x = rows.left; x <= rows.right; ++x) put(x);
    }
    if (!RowFinished(reported(y - rows.top + 1))) return false;
  }
  return true;
}

// The common case: progress is the number of rows finished.
template <typename PixelFn>
void ForEachPixel(PixelFn&& fn) {
  ForEachPixelReporting(fn, [](int32_t rows) { return rows; });
}

}  // namespace zdl
