/*
 * Draws one page in printer dots, the picture first and then the header and footer. PictureArea
 * takes the two text lines off the printable area, PagePlacement puts the picture into what is
 * left, and RenderPrintPage works out the same area again to find the bands for the texts. All of
 * them use the same printer and setup, so picture and texts keep to their own parts.
 */
#include "print/printpage.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "rasterkit/buffer.h"

namespace {

// The pixels as an opaque RGB image; the flag byte of each word is left out.
QImage PrintCopy(const rasterkit::Buffer& image) {
  QImage copy(image.Width(), image.Height(), QImage::Format_RGB32);
  // Qt gives a null image when it cannot allocate the pixels; the caller turns this into its false
  // result.
  if (copy.isNull()) return copy;
  for (int y = 0; y < image.Height(); ++y) {
    // The buffer's rows are numbered from image.top, those of the copy from 0.
    const uint32_t* source = image.Row(image.top + y);
    auto* target = reinterpret_cast<uint32_t*>(copy.scanLine(y));
    // The top byte is overwritten in the copy only: 0x80123456 becomes 0xFF123456.
    for (int x = 0; x < image.Width(); ++x) target[x] = source[x] | 0xFF000000u;
  }
  return copy;
}

// The height a header or footer takes at the page's edge: one line of its font, or
// nothing when it has no text.
int BandHeight(const QFont& font, const QString& text, const QPrinter& printer) {
  // Measured for the printer, so the height is in its dots and not in screen pixels.
  return text.isEmpty() ? 0 : QFontMetrics(font, &printer).height();
}

void DrawBandText(QPainter& painter, const QFont& font, const QString& text, const QRect& band) {
  if (text.isEmpty()) return;
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// Where the picture may go: the printable area less the header's and the footer's lines.
QRect PictureArea(const QPrinter& printer, const PageSetup& setup, const PageFieldValues& fields) {
  const QSize dots = PrintableDots(printer);
  // The expanded text decides: "&f" with an empty file name takes no space.
  const int header = BandHeight(setup.headerFont, ExpandPageFields(setup.header, fields), printer);
  const int footer = BandHeight(setup.footerFont, ExpandPageFields(setup.footer, fields), printer);
  // Bands taller than the page still leave one row: 100 dots less 60 and 60 gives 1, not -20.
  return QRect(0, header, dots.width(), std::max(1, dots.height() - header - footer));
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
  const QRect area = PictureArea(printer, setup, setup.fields);
  PrintRequest request;
  request.printableWidth = area.width();
  request.printableHeight = area.height();
  request.imageWidth = image.Width();
  request.imageHeight = image.Height();
  request.stretchToFit = setup.stretchToFit;
  request.zoomPercent = setup.zoomPercent;
  request.horizontal = setup.horizontal;
  request.vertical = setup.vertical;
  PrintPlacement place = ComputePrintPlacement(request);
  // The request holds only the area's size, so the result counts from the area's top. With a
  // header of 60 dots, a y of 20 becomes 80.
  place.y += area.top();
  return place;
}

bool RenderPrintPage(QPainter& painter, const QPrinter& printer, const rasterkit::Buffer& image,
                     const PageSetup& setup) {
  // An empty image counts as drawn. It must be caught before the copy, where a null result means
  // failure.
  if (image.Empty()) return true;
  const QImage copy = PrintCopy(image);
  if (copy.isNull()) return false;
  const PrintPlacement place = PagePlacement(printer, image, setup);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(place.x, place.y, place.width, place.height), copy);
  const QRect area = PictureArea(printer, setup, setup.fields);
  const QSize dots = PrintableDots(printer);
  // With 3000 dots, a header of 60 and a footer of 50, the picture area is 2890 high and the
  // footer's band runs from 2950 to the end.
  const int footerTop = area.top() + area.height();
  DrawBandText(painter, setup.headerFont, ExpandPageFields(setup.header, setup.fields),
               QRect(0, 0, dots.width(), area.top()));
  DrawBandText(painter, setup.footerFont, ExpandPageFields(setup.footer, setup.fields),
               QRect(0, footerTop, dots.width(), dots.height() - footerTop));
  return true;
}
