#include "print/printpage.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "rasterkit/buffer.h"

namespace {

// The pixels as an opaque RGB image; the flag byte of each word is left out.
QImage PrintCopy(const rasterkit::Buffer& image) {
  QImage copy(image.Width(), image.Height(), QImage::Format_RGB32);
  if (copy.isNull()) return copy;
  for (int y = 0; y < image.Height(); ++y) {
    const uint32_t* source = image.Row(image.top + y);
    auto* target = reinterpret_cast<uint32_t*>(copy.scanLine(y));
    for (int x = 0; x < image.Width(); ++x) target[x] = source[x] | 0xFF000000u;
  }
  return copy;
}

void DrawBandText(QPainter& painter, const QFont& font, const QString& text, int width, int bottom,
                  bool atTop) {
  if (text.isEmpty()) return;
  painter.setFont(font);
  const int height = QFontMetrics(font, painter.device()).height();
  const QRect band(0, atTop ? 0 : bottom - height, width, height);
  painter.setPen(Qt::black);
  painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace

QSize PrintableDots(const QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  const int resolution = printer.resolution();
  const QRect paper = layout.fullRectPixels(resolution);
  const QMargins margins = layout.marginsPixels(resolution);
  return {paper.width() - 2 * margins.left(), paper.height() - 2 * margins.top()};
}

PrintPlacement PagePlacement(const QPrinter& printer, const rasterkit::Buffer& image,
                             const PageSetup& setup) {
  const QSize dots = PrintableDots(printer);
  PrintRequest request;
  request.printableWidth = dots.width();
  request.printableHeight = dots.height();
  request.imageWidth = image.Width();
  request.imageHeight = image.Height();
  request.stretchToFit = setup.stretchToFit;
  request.zoomPercent = setup.zoomPercent;
  request.horizontal = setup.horizontal;
  request.vertical = setup.vertical;
  return ComputePrintPlacement(request);
}

bool RenderPrintPage(QPainter& painter, const QPrinter& printer, const rasterkit::Buffer& image,
                     const PageSetup& setup) {
  if (image.Empty()) return true;
  const QImage copy = PrintCopy(image);
  if (copy.isNull()) return false;
  const PrintPlacement place = PagePlacement(printer, image, setup);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(place.x, place.y, place.width, place.height), copy);
  const QSize dots = PrintableDots(printer);
  DrawBandText(painter, setup.headerFont, ExpandPageFields(setup.header, setup.fields),
               dots.width(), dots.height(), true);
  DrawBandText(painter, setup.footerFont, ExpandPageFields(setup.footer, setup.fields),
               dots.width(), dots.height(), false);
  return true;
}
