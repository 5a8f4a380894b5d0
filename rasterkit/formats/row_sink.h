// Where the raster format readers put their decoded rows: the target buffer is allocated
// when it has no pixels, the image's rectangle cleared, and each row clipped to the target.
#pragma once

#include <cstdint>

#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// How a reader hands over its rows. Any order: the rectangle is cleared first. Top down:
// every row once, from the top, and only the rows the reader never reached (it stopped or
// failed) are cleared, when the sink goes; a large image is then written once, not twice.
enum class RowOrder { kAny, kTopDown };

class RowSink {
 public:
  // The image is width x height pixels with its top-left pixel at (0, 0) of the target.
  RowSink(Buffer& image, int32_t width, int32_t height, RowOrder order = RowOrder::kAny);
  ~RowSink();
  RowSink(const RowSink&) = delete;
  RowSink& operator=(const RowSink&) = delete;

  // Image rows 0 .. Rows()-1 can land in the target; rows below are only consumed.
  int32_t Rows() const { return rows_; }
  // Copies image row y (width pixel words) into the target's overlap with it.
  void Put(int32_t y, const uint32_t* row);
  // Where image row y (width pixel words) is to be written when the target holds the
  // whole of it, so that a reader can decode straight into the target; null otherwise,
  // and the reader then Puts the row. Either way the row counts as handed over.
  uint32_t* WholeRow(int32_t y);

 private:
  void Clear(int32_t from) const;

  Buffer& image_;
  int32_t rows_;
  int32_t x0_, x1_;  // the target's columns inside the image, x0_ > x1_ when none
  bool whole_;       // the target holds every column of the image
  int32_t next_;     // rows from here on are neither cleared nor handed over yet
};

// Refuses (EInvalidImage) a header whose data cannot be in the stream: fewer than
// `bytes` bytes remain after the current position.
void RequireStreamBytes(TStream* stream, int64_t bytes);

// Refuses (EInvalidImage) image sizes outside the library's limits.
void RequireImageSize(int64_t width, int64_t height);

// Refuses (EInvalidImage) a picture whose pixels cannot all be set by its data, where the
// format lets data leave pixels untouched: up to 2^24 pixels any file may ask for; beyond,
// every `pixelsPerByte` more pixels need one more of the `dataBytes` the file holds. A few
// bytes must not make a reader allocate and clear a gigabyte.
void RequireFillableCanvas(int64_t width, int64_t height, int64_t dataBytes, int64_t pixelsPerByte);

}  // namespace rasterkit
