// Drawing state of a metafile being played (pen, brush, fill mode, current position,
// mapping mode, window and viewport, saved states) and the drawing operations in
// logical coordinates that the record players call.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "metafile_canvas.h"

namespace rasterkit {

struct MetafilePen {
  bool visible = true;
  double width = 0;  // logical units; 0 = one pixel
  uint32_t colour = 0;
};

struct MetafileBrush {
  bool visible = true;
  uint32_t colour = 0xFFFFFF;
};

// A drawing object a metafile creates and selects by number.
struct MetafileObject {
  enum Kind { kNone, kPen, kBrush, kPatternBrush, kOther } kind = kNone;
  MetafilePen pen;
  MetafileBrush brush;
  static MetafileObject Of(Kind kind) {
    MetafileObject o;
    o.kind = kind;
    return o;
  }
  static MetafileObject Pen(MetafilePen pen) {
    MetafileObject o = Of(kPen);
    o.pen = pen;
    return o;
  }
  static MetafileObject Brush(MetafileBrush brush) {
    MetafileObject o = Of(kBrush);
    o.brush = brush;
    return o;
  }
};

// Converts a stored colour reference (0x00BBGGRR) to a pixel word.
inline uint32_t PixelFromColorRef(uint32_t ref) {
  return (ref & 0xFF) << 16 | (ref & 0xFF00) | (ref >> 16 & 0xFF);
}

enum MapMode : uint32_t {
  kMapText = 1,
  kMapLoMetric,
  kMapHiMetric,
  kMapLoEnglish,
  kMapHiEnglish,
  kMapTwips,
  kMapIsotropic,
  kMapAnisotropic
};

struct DcState {
  MetafilePen pen;
  MetafileBrush brush;
  bool winding = false;  // polygon fill mode: nonzero winding, else alternate
  PointD position;       // logical
  uint32_t mapMode = kMapText;
  PointD windowOrg, windowExt{1, 1}, viewportOrg, viewportExt{1, 1};
};

class MetafileDC {
 public:
  // devicePerMm: reference device pixels per millimetre (for the metric mapping modes);
  // the device point d lands on output point d * scale + offset.
  MetafileDC(MetafileCanvas& canvas, PointD devicePerMm, PointD scale, PointD offset)
      : canvas_(canvas), devicePerMm_(devicePerMm), scale_(scale), offset_(offset) {}

  DcState state;
  void Save();
  // Returns to the state saved `relative` (negative) saves ago; other values are ignored.
  void Restore(int64_t relative);

  PointD Map(double x, double y) const;
  // Makes a pen or a solid brush current; a pattern brush, which is not played, paints
  // nothing; other objects change nothing.
  void Select(const MetafileObject& object);

  void MoveTo(double x, double y) { state.position = {x, y}; }
  void LineTo(double x, double y);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double cw, double ch);
  void Ellipse(double l, double t, double r, double b);
  void Polyline(const PolygonD& logical);
  // Polygons filled together (holes by the fill mode) and outlined one by one.
  void PolyPolygon(const std::vector<PolygonD>& logical);
  // Fills the rectangle for the raster operations that need no source (brush copy,
  // black, white); the others are skipped.
  void PatBlt(double x, double y, double w, double h, uint32_t rop);
  // Stretches the source rectangle (sx, sy, sw, sh) of a DIB, given as its header block
  // and bits, over the logical rectangle (x, y, w, h). With `bottomOrigin` sy counts
  // from the bottom row of a bottom-up DIB whose rows hold scans firstScan onwards (the
  // device-independent transfers); otherwise from its top row (copies between devices).
  // A DIB that would land on no pixel is not decoded; damaged DIBs that are drawn raise
  // EInvalidImage or EReadError.
  void StretchDib(std::span<const uint8_t> header, std::span<const uint8_t> bits, bool bottomOrigin,
                  int64_t firstScan, int64_t sx, int64_t sy, int64_t sw, int64_t sh, double x,
                  double y, double w, double h);

  static constexpr uint32_t kSrcCopy = 0x00CC0020;

 private:
  // Output outline of a logical box, right and bottom edges excluded from the fill.
  void Shape(const PolygonD& outline);
  PolygonD MapAll(const PolygonD& logical) const;
  double PenWidth() const;

  MetafileCanvas& canvas_;
  PointD devicePerMm_, scale_, offset_;
  std::vector<DcState> saved_;
};

}  // namespace rasterkit
