// Where a native filter's displayPixels calls appear: the rows are painted into an image
// that the current image window's view draws over its pixels while the filter runs (the
// platform context a native filter passes names no device of its own).
#pragma once

#include <QImage>
#include <QPointer>
#include <functional>

#include "filters/hosttypes.h"

class TBuffer;

// Paints a chunk into target at (dstCol, dstRow), growing target as needed.
void PaintDisplayChunk(const DisplayChunk& chunk, QImage& target);

class DisplayCanvas {
 public:
  // Shows the canvas over view until the object ends; a null view only collects.
  explicit DisplayCanvas(TBuffer* view);
  ~DisplayCanvas();
  DisplayCanvas(const DisplayCanvas&) = delete;
  DisplayCanvas& operator=(const DisplayCanvas&) = delete;

  void Draw(const DisplayChunk& chunk);
  const QImage& Image() const { return image_; }

 private:
  QPointer<TBuffer> view_;
  std::function<void(TBuffer&, QPainter&)> savedPaint_;
  QImage image_;
};
