// The preview canvas of native filters.
#include "filters/qt/displaycanvas.h"

#include <QPainter>

#include "comps/tbuffer.h"

// Collects display chunks in an image and shows that image over a view. Draw grows image_ where a
// chunk reaches past it, copies the rows and asks for an immediate repaint; the hook set on the
// view draws image_ after the view's earlier paint handler. Chunks with an empty size or a
// negative position are ignored.
void PaintDisplayChunk(const DisplayChunk& chunk, QImage& target) {
  if (chunk.width <= 0 || chunk.rows <= 0 || chunk.dstRow < 0 || chunk.dstCol < 0) return;
  const QSize needed(std::max(target.width(), chunk.dstCol + chunk.width),
                     std::max(target.height(), chunk.dstRow + chunk.rows));
  if (needed != target.size()) {
    QImage grown(needed, QImage::Format_ARGB32);
    grown.fill(Qt::transparent);
    if (!target.isNull()) QPainter(&grown).drawImage(0, 0, target);
    target = grown;
  }
  for (int y = 0; y < chunk.rows; ++y) {
    const uint8_t* in = chunk.bits + int64_t(y) * chunk.rowBytes;
    auto* out = reinterpret_cast<QRgb*>(target.scanLine(chunk.dstRow + y)) + chunk.dstCol;
    // Source pixels are three bytes in blue, green, red order; qRgb makes them opaque.
    for (int x = 0; x < chunk.width; ++x) out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
  }
}

DisplayCanvas::DisplayCanvas(TBuffer* view) : view_(view) {
  if (!view_) return;
  savedPaint_ = view_->OnPaint;
  view_->OnPaint = [this](TBuffer& sender, QPainter& canvas) {
    if (savedPaint_) savedPaint_(sender, canvas);
    canvas.drawImage(0, 0, image_);
  };
}

DisplayCanvas::~DisplayCanvas() {
  if (!view_) return;
  // The hook captures this, so it must be gone before the object is.
  view_->OnPaint = savedPaint_;
  view_->update();
}

void DisplayCanvas::Draw(const DisplayChunk& chunk) {
  PaintDisplayChunk(chunk, image_);
  if (view_) view_->repaint();
}
