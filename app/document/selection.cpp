// Selection outline: tracing, rescaling, the dotted line, deselecting and bounds.
#include "document/selection.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/workspace.h"

using rasterkit::Buffer;
using rasterkit::Intersection;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

void SetActivityTimer(UnitHub& units, bool on) { units.Call<op::ActivityTimer>(on); }

void InvalidateView(UnitHub& units) { units.Call<op::InvalidateView>(); }

Rect SelectionRect(const UDBuffer& doc) {
  return Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom);
}

// Unit steps of the four directions, indexed by direction / 2.
constexpr Pair<int32_t> kStep[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr int LeftOf(int direction) { return (direction + 6) & 7; }
constexpr int RightOf(int direction) { return (direction + 2) & 7; }

// Traces the selected areas of one rectangle of a document. A pixel counts as inside when
// exactly one of its selected bit and its scratch mark is set; toggling the marks of a
// traced area's enclosed pixels turns that area outside and its holes inside.
class Tracer {
 public:
  Tracer(UDBuffer& doc, Rect area, const ChainCode& code, OutlineCursor& out)
      : doc_(doc), area_(area), code_(code), out_(out) {}

  // Traces every contour; throws std::bad_alloc when the outline cannot grow.
  void TraceAll() {
    int32_t scanRow = area_.top;
    Pair<int32_t> start;
    while (FindInside(scanRow, start)) {
      out_.BeginContour(start);
      Follow(start);
      EmitOutlineRun(out_, kChainEnd);
      MarkEnclosed(out_.ContourStart());
      scanRow = start.y;
    }
  }

 private:
  bool Inside(Pair<int32_t> p) const {
    if (p.x < area_.left || p.x > area_.right || p.y < area_.top || p.y > area_.bottom)
      return false;
    const uint32_t word = doc_.At(p.x, p.y);
    return ((word & kSelectedFlag) != 0) != ((word & kScratchFlag) != 0);
  }

  static Pair<int32_t> Next(Pair<int32_t> p, int direction) {
    const Pair<int32_t> d = kStep[direction / 2];
    return Pair<int32_t>(p.x + d.x, p.y + d.y);
  }

  bool FindInside(int32_t fromRow, Pair<int32_t>& found) const {
    for (int32_t y = fromRow; y <= area_.bottom; ++y)
      for (int32_t x = area_.left; x <= area_.right; ++x)
        if (Inside(Pair<int32_t>(x, y))) {
          found = Pair<int32_t>(x, y);
          return true;
        }
    return false;
  }

  // Walks the boundary of the 4-connected area of start clockwise, from its top-left
  // corner, keeping the area on the right.
  void Follow(Pair<int32_t> start) {
    Pair<int32_t> c(start.x - 1, start.y);
    int d = kChainRight;
    for (;;) {
      const bool advanced = Inside(Next(c, d));
      if (advanced) c = Next(c, d);
      if (Inside(Next(c, LeftOf(d)))) {
        d = LeftOf(d);
      } else if (Inside(Next(c, d))) {
        EmitOutlineRun(out_, d);
      } else {
        if (advanced) EmitOutlineRun(out_, d);
        if (d == kChainUp && c == start) return;
        d = RightOf(d);
        EmitOutlineRun(out_, d);
      }
    }
  }

  void ToggleRowUpTo(int32_t row, int32_t lastColumn) {
    uint32_t* words = doc_.Row(row) - doc_.left;
    for (int32_t x = area_.left; x <= lastColumn; ++x) words[x] ^= kScratchFlag;
  }

  // Toggles the scratch mark of every pixel the contour at offset encloses: each vertical
  // edge toggles the pixels of its row to its left, so enclosed pixels toggle once.
  void MarkEnclosed(size_t offset) {
    ChainReader in(code_, offset);
    Pair<int32_t> corner;
    in.NextContour(corner);
    int64_t column = corner.x - 1;
    int32_t row = corner.y;
    ChainRun run;
    while (in.NextRun(run)) {
      switch (run.direction) {
        case kChainRight:
          column += run.length;
          break;
        case kChainLeft:
          column -= run.length;
          break;
        case kChainDown:
          for (int64_t i = 0; i < run.length; ++i)
            ToggleRowUpTo(row++, static_cast<int32_t>(column));
          break;
        default:
          for (int64_t i = 0; i < run.length; ++i)
            ToggleRowUpTo(--row, static_cast<int32_t>(column));
          break;
      }
    }
  }

  UDBuffer& doc_;
  Rect area_;
  const ChainCode& code_;  // what out_ writes to
  OutlineCursor& out_;
};

void ClearScratchMarks(UDBuffer& doc, Rect area) {
  Buffer view(doc, area, true);
  view.Bool(1, ~kScratchFlag);
}

}  // namespace

void TraceSelectionOutline(UnitHub& units, UDBuffer& doc, bool busyCursor) {
  const Rect area = Intersection(SelectionRect(doc), doc.Bounds());
  // The timer stays off until the rescaling that follows a trace, unless the trace fails;
  // the cursor and the scratch marks are restored on every path.
  struct Guard {
    UnitHub& units;
    UDBuffer& doc;
    Rect area;
    bool cursor;
    const int failures = std::uncaught_exceptions();
    ~Guard() {
      if (cursor) units.Call<op::BusyCursor>(false);
      if (std::uncaught_exceptions() > failures) {
        if (!doc.Empty() && !area.Empty()) ClearScratchMarks(doc, area);
        SetActivityTimer(units, true);
      }
    }
  };
  SetActivityTimer(units, false);
  Guard guard{units, doc, area, busyCursor};
  if (busyCursor) units.Call<op::BusyCursor>(true);

  doc.outline = std::make_unique<ChainCode>();
  OutlineCursor out(*doc.outline);
  if (!doc.Empty() && !area.Empty()) {
    try {
      doc.outline->reserve(8192);
      Tracer(doc, area, *doc.outline, out).TraceAll();
    } catch (const std::bad_alloc&) {
      // The outline keeps the contours traced completely.
    }
  }
  if (doc.outline->empty()) {
    doc.outline.reset();
    doc.zoomOutline.reset();
    return;
  }
  out.Finish();
  ClearScratchMarks(doc, area);
}

void ZoomSelectionOutline(UnitHub& units, UDBuffer& doc) {
  if (doc.outline) {
    const uint32_t ratio = units.Has<op::ZoomRatio>() ? units.Call<op::ZoomRatio>() : 0x10001;
    doc.zoomOutline = std::make_unique<ChainCode>(RescaleChainCode(
        *doc.outline, static_cast<int32_t>(ratio & 0xFFFF), static_cast<int32_t>(ratio >> 16)));
  }
  InvalidateView(units);
  SetActivityTimer(units, true);
}

void Deselect(UnitHub& units, UDBuffer& doc, bool recordUndo) {
  if (!doc.outline) return;
  if (recordUndo)
    units.Call<op::RecordUndo>(doc, QStringLiteral("DelSel"), doc.selLeft, doc.selTop,
                               doc.selRight, doc.selBottom);
  SetActivityTimer(units, false);
  doc.outline.reset();
  doc.zoomOutline.reset();
  doc.Bool(1, ~kSelectedFlag);
  doc.selLeft = doc.selTop = kNoSelectionLow;
  doc.selRight = doc.selBottom = kNoSelectionHigh;
  SetActivityTimer(units, true);
  InvalidateView(units);
}

void ComputeSelectionBounds(UDBuffer& doc) {
  Rect bounds(kNoSelectionLow, kNoSelectionLow, kNoSelectionHigh, kNoSelectionHigh);
  for (int32_t y = doc.top; y <= doc.bottom && !doc.Empty(); ++y) {
    const uint32_t* row = doc.Row(y);
    for (int32_t x = doc.left; x <= doc.right; ++x)
      if ((row[x - doc.left] & kSelectedFlag) != 0) {
        bounds.left = std::min(bounds.left, x);
        bounds.right = std::max(bounds.right, x);
        bounds.top = std::min(bounds.top, y);
        bounds.bottom = y;
      }
  }
  doc.selLeft = bounds.left;
  doc.selTop = bounds.top;
  doc.selRight = bounds.right;
  doc.selBottom = bounds.bottom;
}

void RebuildSelectionOutline(UnitHub& units, UDBuffer& doc) {
  ComputeSelectionBounds(doc);
  TraceSelectionOutline(units, doc, true);
  ZoomSelectionOutline(units, doc);
}

void AdvanceAntsPhase(int32_t& phase) { phase = (phase + 1) % 12; }

std::vector<AntDot> MarchingAntsDots(const UDBuffer& doc, int32_t& phase, Rect visible,
                                     bool advance) {
  std::vector<AntDot> dots;
  if (!doc.zoomOutline) return dots;
  if (advance) AdvanceAntsPhase(phase);
  auto modulo = [](int64_t value, int64_t m) { return (value % m + m) % m; };
  auto colourAt = [&](int64_t index) { return modulo(index, 12) < 6 ? kAntBlack : kAntWhite; };
  ChainReader in(*doc.zoomOutline);
  Pair<int32_t> corner;
  while (in.NextContour(corner)) {
    int64_t px = corner.x, py = corner.y;
    ChainRun run;
    while (in.NextRun(run)) {
      const Pair<int32_t> unit = kStep[run.direction / 2];
      const int sign = unit.x + unit.y;  // +1 right and down, -1 left and up
      const int64_t index0 = phase + px + py;
      // The run's points p0 + k * unit, k = 0..length, that lie inside visible.
      int64_t kFirst = 0, kLast = run.length;
      auto clip = [&](int64_t along, int64_t across, int32_t low, int32_t high, int32_t acrossLow,
                      int32_t acrossHigh) {
        if (across < acrossLow || across > acrossHigh) {
          kLast = -1;
          return;
        }
        const int64_t toLow = (low - along) * sign, toHigh = (high - along) * sign;
        kFirst = std::max(kFirst, std::min(toLow, toHigh));
        kLast = std::min(kLast, std::max(toLow, toHigh));
      };
      if (unit.x != 0)
        clip(px, py, visible.left, visible.right, visible.top, visible.bottom);
      else
        clip(py, px, visible.top, visible.bottom, visible.left, visible.right);
      auto add = [&](int64_t k) {
        dots.push_back({static_cast<int32_t>(px + k * unit.x),
                        static_cast<int32_t>(py + k * unit.y), colourAt(index0 + sign * k)});
      };
      if (kFirst == 0 && kLast >= 0) add(0);
      // A new block of 6 starts where the index reaches a multiple of 6 going up, or
      // leaves one going down.
      int64_t k = sign > 0 ? modulo(-index0, 6) : modulo(index0 + 1, 6);
      if (k == 0) k = 6;
      if (k < kFirst) k += (kFirst - k + 5) / 6 * 6;
      for (; k <= kLast; k += 6) add(k);
      px += run.length * unit.x;
      py += run.length * unit.y;
    }
  }
  return dots;
}
