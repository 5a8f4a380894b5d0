// TBuffer: zoom bookkeeping, update-region painting band by band, placeholder and the
// enter/leave notifications.
#include "comps/tbuffer.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstdlib>
#include <numeric>

using rasterkit::Buffer;

namespace {

// Rows rendered and drawn at a time: bounds the band memory whatever the control's size.
constexpr int kBandRows = 256;
constexpr int kMaxPaintRects = 10;

}  // namespace

void TBuffer::ApplySettings(const DisplaySettings& settings) {
  StretchPatch = settings.stretchPatch;
  GlobalICM = settings.icm;
  GlobalGammaCorr = settings.gammaCorr;
  GlobalGammaRed = settings.gammaRed;
  GlobalGammaGreen = settings.gammaGreen;
  GlobalGammaBlue = settings.gammaBlue;
}

bool TBuffer::UsesPrescaling(ZoomRatio zoom) {
  return StretchPatch && zoom.d * StretchPatchMax >= zoom.n && zoom.n * StretchPatchMin >= zoom.d;
}

int TBuffer::ReducedZoom(int z) {
  // The denominator is the magnitude of the arithmetic high half (so up to 32768); the
  // stored word is put together unsigned so that 32768 does not overflow.
  uint32_t d = static_cast<uint32_t>(std::abs(z >> 16));
  uint32_t n = static_cast<uint32_t>(z) & 0xFFFF;
  if (d != 0) {
    const uint32_t g = std::gcd(n, d);
    n /= g;
    d /= g;
  }
  return static_cast<int>(n | (d == 1 ? 0 : d) << 16);
}

ZoomRatio TBuffer::RatioOf(int zoom) {
  const int64_t n = static_cast<uint32_t>(zoom) & 0xFFFF, d = static_cast<uint32_t>(zoom) >> 16;
  return ZoomRatio{n == 0 ? 1 : n, d == 0 ? 1 : d};
}

std::vector<QRect> TBuffer::RectanglesToPaint(const QRegion& region) {
  if (region.rectCount() > kMaxPaintRects) return {region.boundingRect()};
  return std::vector<QRect>(region.begin(), region.end());
}

TBuffer::TBuffer(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted by us: no background erase, so the view does not flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Mouse moves arrive without a button held, as the image windows' tools expect.
  setMouseTracking(true);
}

void TBuffer::SetBuffer(Buffer* b) {
  buffer_ = b;
  update();
}

void TBuffer::SetZoom(int z) {
  const int reduced = ReducedZoom(z);
  if (reduced == zoom_) return;
  zoom_ = reduced;
  update();
}

const GammaTable* TBuffer::ActiveGamma() {
  // Without a display profile colour management is the identity; only the gamma
  // correction changes pixels.
  const bool icm = UseGlobalICM ? GlobalICM : ICM;
  if (!icm || !(UseGlobalGammaCorr ? GlobalGammaCorr : GammaCorr)) return nullptr;
  const uint32_t red = UseGlobalGammaCorr ? GlobalGammaRed : GammaRed;
  const uint32_t green = UseGlobalGammaCorr ? GlobalGammaGreen : GammaGreen;
  const uint32_t blue = UseGlobalGammaCorr ? GlobalGammaBlue : GammaBlue;
  if (!gamma_ || gamma_->red != red || gamma_->green != green || gamma_->blue != blue)
    gamma_ = CachedGamma{red, green, blue, MakeGammaTable(red, green, blue)};
  return &gamma_->table;
}

void TBuffer::PaintImage(QPainter& canvas, const QRegion& region) {
  ZoomRatio zoom = RatioOf(zoom_);
  if (zoom.n == zoom.d) zoom = ZoomRatio{1, 1};
  const bool prescale = zoom.n != zoom.d && UsesPrescaling(zoom);
  const GammaTable* gamma = ActiveGamma();
  const uint32_t background = palette().color(backgroundRole()).rgb();
  for (const QRect& r : RectanglesToPaint(region)) {
    const QRect area = r.intersected(rect());
    if (area.isEmpty()) continue;
    const int rowsAtOnce = std::min(area.height(), kBandRows);
    band_.resize(static_cast<size_t>(area.width()) * rowsAtOnce);
    for (int y = area.top(); y <= area.bottom(); y += rowsAtOnce) {
      const int rows = std::min(rowsAtOnce, area.bottom() - y + 1);
      RenderZoomedBand(*buffer_, zoom, prescale, gamma, background,
                       BandTarget{band_.data(), area.width(), area.left(), y, area.width(), rows});
      const QImage image(reinterpret_cast<const uchar*>(band_.data()), area.width(), rows,
                         area.width() * static_cast<qsizetype>(sizeof(uint32_t)),
                         QImage::Format_RGB32);
      canvas.drawImage(QPoint(area.left(), y), image);
    }
  }
}

void TBuffer::Paint(QPainter& canvas) {
  if (!HasPixels()) {
    const int w = width() - 1, h = height() - 1;
    canvas.fillRect(rect(), Qt::black);
    canvas.setPen(QPen(Qt::white, 0));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(0, 0, w, h);
    canvas.drawLine(0, 0, w, h);
    canvas.drawLine(w, 0, 0, h);
  }
  if (OnPaint) OnPaint(*this, canvas);
}

void TBuffer::paintEvent(QPaintEvent* event) {
  if (!Refresh) return;
  QPainter canvas(this);
  if (HasPixels()) PaintImage(canvas, event->region());
  Paint(canvas);
}

void TBuffer::enterEvent(QEnterEvent* event) {
  if (OnMouseEnter)
    OnMouseEnter(*this);
  else
    QWidget::enterEvent(event);
}

void TBuffer::leaveEvent(QEvent* event) {
  if (OnMouseLeave)
    OnMouseLeave(*this);
  else
    QWidget::leaveEvent(event);
}
