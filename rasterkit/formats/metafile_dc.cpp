// Logical-to-output mapping and the shape operations of a metafile being played.
#include "metafile_dc.h"

#include <cmath>

#include "packed_dib.h"
#include "rasterkit/stream.h"

namespace rasterkit {

namespace {
// Turns drawing calls in logical units into canvas operations in output pixels. Shapes pass their
// points through Map, which reads the mapping fields of the current state, and are then filled
// with the brush and stroked with the pen on the shared canvas. Save and Restore copy the whole
// state, so pen, brush, position and mapping travel together. Mapping happens at the moment of
// drawing, so a change of state affects only later calls. Bitmaps must also pass a visibility test
// and a work charge before they are decoded.
constexpr uint32_t kPatCopy = 0x00F00021;
constexpr uint32_t kBlackness = 0x00000042;
constexpr uint32_t kWhiteness = 0x00FF0062;
// Saved states kept at most: a hostile file cannot grow the stack without bound.
constexpr size_t kMaxSavedStates = 4096;

// Millimetres per logical unit of the metric and English mapping modes.
double MillimetresPerUnit(uint32_t mode) {
  switch (mode) {
    case kMapLoMetric:
      return 0.1;
    case kMapHiMetric:
      return 0.01;
    case kMapLoEnglish:
      return 0.254;
    case kMapHiEnglish:
      return 0.0254;
    case kMapTwips:
      return 25.4 / 1440;
    default:
      // Zero tells Map to leave the units unscaled, as in text mode.
      return 0;
  }
}
}  // namespace

void MetafileDC::Save() {
  if (saved_.size() < kMaxSavedStates) saved_.push_back(state);
}

void MetafileDC::Restore(int64_t relative) {
  if (relative >= 0 || -relative > static_cast<int64_t>(saved_.size())) return;
  // With three states saved, -2 gives keep = 1: saved_[1] becomes current, and it and the state
  // above it leave the stack.
  const size_t keep = saved_.size() - static_cast<size_t>(-relative);
  state = saved_[keep];
  saved_.resize(keep);
}

void MetafileDC::Select(const MetafileObject& object) {
  if (object.kind == MetafileObject::kPen) state.pen = object.pen;
  if (object.kind == MetafileObject::kBrush) state.brush = object.brush;
  if (object.kind == MetafileObject::kPatternBrush) state.brush.visible = false;
}

PointD MetafileDC::Map(double x, double y) const {
  const DcState& s = state;
  double dx = x - s.windowOrg.x, dy = y - s.windowOrg.y;
  if (s.mapMode == kMapIsotropic || s.mapMode == kMapAnisotropic) {
    // A window from 100 with extent 200 on a viewport from 10 with extent 100 takes x = 150 to 50
    // * 100 / 200 + 10 = 35. A zero window extent puts the point on the viewport origin instead of
    // dividing by zero.
    dx = s.windowExt.x != 0 ? dx * s.viewportExt.x / s.windowExt.x : 0;
    dy = s.windowExt.y != 0 ? dy * s.viewportExt.y / s.windowExt.y : 0;
  } else if (const double mm = MillimetresPerUnit(s.mapMode); mm != 0) {
    dx *= mm * devicePerMm_.x;
    dy *= -mm * devicePerMm_.y;  // y grows upwards
  }
  return {(dx + s.viewportOrg.x) * scale_.x + offset_.x,
          (dy + s.viewportOrg.y) * scale_.y + offset_.y};
}

PolygonD MetafileDC::MapAll(const PolygonD& logical) const {
  PolygonD out;
  out.reserve(logical.size());
  for (const PointD& p : logical) out.push_back(Map(p.x, p.y));
  return out;
}

double MetafileDC::PenWidth() const {
  // The difference of two mapped points cancels origins and offset and leaves the horizontal
  // scale; abs covers a mirrored axis.
  const PointD o = Map(0, 0), u = Map(state.pen.width, 0);
  return std::max(1.0, std::abs(u.x - o.x));
}

void MetafileDC::LineTo(double x, double y) {
  if (state.pen.visible)
    canvas_.Stroke({Map(state.position.x, state.position.y), Map(x, y)}, false, PenWidth(),
                   state.pen.colour);
  // The position stays in logical units and moves even when the pen is invisible, so the next
  // segment starts where this one ended.
  state.position = {x, y};
}

void MetafileDC::Shape(const PolygonD& outline) {
  if (state.brush.visible) canvas_.FillPolygons({outline}, state.winding, state.brush.colour);
  if (!state.pen.visible) return;
  const double width = PenWidth();
  if (width > 1.5) {
    canvas_.Stroke(outline, true, width, state.pen.colour);
    return;
  }
  // A one-pixel outline runs on the pixels just inside the filled area.
  double cx = 0, cy = 0;
  for (const PointD& p : outline) cx += p.x, cy += p.y;
  cx /= outline.size();
  cy /= outline.size();
  PolygonD inner;
  // The fill of a box from 10 to 20 covers pixels 10 to 19, so the edge at 20, beyond the centre
  // 15, moves to 19 while 10 stays. Comparing with the centre works whichever corner comes first.
  for (const PointD& p : outline)
    inner.push_back({p.x < cx ? p.x : p.x - 1, p.y < cy ? p.y : p.y - 1});
  canvas_.Stroke(inner, true, width, state.pen.colour);
}

void MetafileDC::Rectangle(double l, double t, double r, double b) {
  const PointD a = Map(l, t), c = Map(r, b);
  Shape({{a.x, a.y}, {c.x, a.y}, {c.x, c.y}, {a.x, c.y}});
}

void MetafileDC::RoundRect(double l, double t, double r, double b, double cw, double ch) {
  const PointD a = Map(l, t), c = Map(r, b), o = Map(0, 0), k = Map(cw, ch);
  // Subtracting the mapped origin turns the corner size into a length free of offsets.
  Shape(RoundRectPolygon(a.x, a.y, c.x, c.y, k.x - o.x, k.y - o.y));
}

void MetafileDC::Ellipse(double l, double t, double r, double b) {
  const PointD a = Map(l, t), c = Map(r, b);
  Shape(EllipsePolygon(a.x, a.y, c.x, c.y));
}

void MetafileDC::Polyline(const PolygonD& logical) {
  if (logical.size() >= 2 && state.pen.visible)
    canvas_.Stroke(MapAll(logical), false, PenWidth(), state.pen.colour);
}

void MetafileDC::PolyPolygon(const std::vector<PolygonD>& logical) {
  std::vector<PolygonD> polygons;
  for (const PolygonD& p : logical)
    if (p.size() >= 2) polygons.push_back(MapAll(p));
  // One call for all polygons, since the fill mode can only cut holes among outlines filled
  // together.
  if (state.brush.visible) canvas_.FillPolygons(polygons, state.winding, state.brush.colour);
  if (state.pen.visible)
    for (const PolygonD& p : polygons) canvas_.Stroke(p, true, PenWidth(), state.pen.colour);
}

void MetafileDC::PatBlt(double x, double y, double w, double h, uint32_t rop) {
  uint32_t colour;
  if (rop == kPatCopy && state.brush.visible) {
    colour = state.brush.colour;
  } else if (rop == kBlackness) {
    colour = 0;
  } else if (rop == kWhiteness) {
    colour = 0xFFFFFF;
  } else {
    return;
  }
  const PointD a = Map(x, y), c = Map(x + w, y + h);
  canvas_.FillPolygons({{{a.x, a.y}, {c.x, a.y}, {c.x, c.y}, {a.x, c.y}}}, false, colour);
}

void MetafileDC::StretchDib(std::span<const uint8_t> header, std::span<const uint8_t> bits,
                            bool bottomOrigin, int64_t firstScan, int64_t sx, int64_t sy,
                            int64_t sw, int64_t sh, double x, double y, double w, double h) {
  // A bitmap drawn nowhere is not decoded; one drawn pays for every pixel its decoding
  // walks, however few bytes describe them.
  if (sw == 0 || sh == 0 || !canvas_.Reaches(Map(x, y), Map(x + w, y + h))) return;
  canvas_.Charge(DibArea(header));
  const Buffer dib = DecodeDib(header, bits);
  const bool topDown =
      GetLE32(header.data()) >= 40 && static_cast<int32_t>(GetLE32(header.data() + 8)) < 0;
  // Converts to a row from the top. For 50 rows holding scans from 30 onwards, sy = 40 and sh = 10
  // give 50 + 30 - 40 - 10 = 30: the top row is scan 79, so scans 49 to 40 are rows 30 to 39.
  if (bottomOrigin && !topDown) sy = dib.Height() + firstScan - sy - sh;
  canvas_.DrawBitmap(dib, sx, sy, sw, sh, Map(x, y), Map(x + w, y + h));
}

}  // namespace rasterkit
