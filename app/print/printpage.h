// One printed page: the image at its placement, drawn dot for dot without smoothing, with
// the header in a line of its own above it and the footer in one below. Prints from a copy
// of the pixels, so the image and its flag bytes never change.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include "print/pagefields.h"
#include "print/printplacement.h"

class QPainter;
class QPrinter;
namespace rasterkit {
class Buffer;
}

struct PageSetup {
  bool stretchToFit = false;
  int zoomPercent = 100;
  PrintAlign horizontal = PrintAlign::Center, vertical = PrintAlign::Center;
  QString header, footer;  // with the fields of ExpandPageFields
  QFont headerFont, footerFont;
  PageFieldValues fields;
};

// The printable area in printer dots: the paper less the unprintable margin on each side.
QSize PrintableDots(const QPrinter& printer);

// The placement of image on printer's page for setup: within the printable area less the
// lines of the header and the footer (each one line of its font when it has text).
PrintPlacement PagePlacement(const QPrinter& printer, const rasterkit::Buffer& image,
                             const PageSetup& setup);

// Draws the page on painter, which paints on printer (or its preview). False when the
// image could not be copied for printing (out of memory).
bool RenderPrintPage(QPainter& painter, const QPrinter& printer, const rasterkit::Buffer& image,
                     const PageSetup& setup);
