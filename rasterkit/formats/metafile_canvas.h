// Raster target of the metafile players: solid polygon fills, pen strokes and stretched
// bitmaps drawn in output pixel coordinates into the overlap of a Buffer with the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "rasterkit/buffer.h"

namespace rasterkit {

struct PointD {
  double x = 0, y = 0;
};
using PolygonD = std::vector<PointD>;

// EInvalidImage for a picture whose canvas is out of all proportion to the file that
// describes it: up to 2^24 pixels any file may ask for; beyond, each file byte allows
// 4096 more (a bitmap record of the picture's own size needs three bytes per pixel).
void RequirePlausibleCanvas(int32_t width, int32_t height, int64_t fileBytes);

// Pixel (x, y) covers [x, x+1) x [y, y+1) of the output plane.
//
// Every drawing operation charges its work (pixels written, polygon edges sorted, edges
// crossed and their crossings sorted row by row, bitmap pixels decoded) to the picture's
// budget: a fixed 2^26 units, 4 per picture pixel and 64 per byte of its records, so that
// a picture can repaint itself a few times over and large drawings pay for their
// records. A picture that spends more (dozens of full-size rectangles, pens far
// wider than the picture along its outlines, bitmaps that declare far more pixels than
// they hold) raises EInvalidImage instead of taking minutes.
class MetafileCanvas {
 public:
  // The picture is width x height pixels at (0, 0) of image; image must have pixels.
  // recordBytes: the size of the records that draw it.
  MetafileCanvas(Buffer& image, int32_t width, int32_t height, int64_t recordBytes);

  // Work spent so far, in the budget's units.
  int64_t Spent() const { return budget_ - workLeft_; }
  // Takes units of work from the budget; EInvalidImage when it is used up.
  void Charge(int64_t units);
  // Whether the output rectangle with corners a and b covers a pixel of the picture
  // inside the image: if not, nothing drawn there can be seen.
  bool Reaches(PointD a, PointD b) const;

  // Fills the pixels whose centres lie inside the polygons: nonzero winding rule when
  // `winding`, even-odd otherwise.
  void FillPolygons(const std::vector<PolygonD>& polygons, bool winding, uint32_t colour);
  // Draws a pen of `width` pixels along the points; closed joins the last to the first.
  // Pens of up to one pixel step from pixel to pixel and leave out the final point of an
  // open path; wider pens are round.
  void Stroke(const PolygonD& points, bool closed, double width, uint32_t colour);
  // Stretches src's rectangle (sx, sy, sw, sh) (top-left origin) over the output
  // rectangle with corners a and b, each output pixel taking the source pixel under its
  // centre; b left of or above a mirrors. Source pixels outside src are not drawn.
  void DrawBitmap(const Buffer& src, int64_t sx, int64_t sy, int64_t sw, int64_t sh, PointD a,
                  PointD b);

 private:
  // The pixels whose centres the box with corners a and b covers, clipped.
  struct Span {
    int64_t fromX, toX, fromY, toY;
    bool Empty() const { return fromX > toX || fromY > toY; }
  };
  Span Covered(PointD a, PointD b) const;
  void ThinLine(int64_t ax, int64_t ay, int64_t bx, int64_t by, bool lastPoint, uint32_t colour);
  void Plot(int64_t x, int64_t y, uint32_t colour) {
    if (x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_)
      image_.At(static_cast<int32_t>(x), static_cast<int32_t>(y)) = colour;
  }

  Buffer& image_;
  int32_t x0_, y0_, x1_, y1_;  // inclusive clip; empty when x0_ > x1_ or y0_ > y1_
  int64_t budget_, workLeft_;
};

// Outline of the ellipse inscribed in the box (l, t)-(r, b), counter-clockwise on screen.
PolygonD EllipsePolygon(double l, double t, double r, double b);
// Outline of the box with corners rounded by quarter ellipses of cw x ch.
PolygonD RoundRectPolygon(double l, double t, double r, double b, double cw, double ch);

}  // namespace rasterkit
