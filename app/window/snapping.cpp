#include "window/snapping.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool Near(int a, int b) { return std::abs(a - b) <= kSnapDistance; }

// The link side on which the windows beside edge `side` lie, and the edge of theirs that
// touches it.
constexpr int kLinkSideOfEdge[4] = {3, 0, 1, 2};
int OppositeEdge(int side) { return (side + 2) % 4; }

// Limits delta so that moving edge side keeps w at its least size. The limit only ever
// shortens the move: a window already below the least size neither jumps to it nor
// reverses the drag.
void ClampToMinimum(const QRect& b, int side, int& delta) {
  int room = 0;
  bool tight = false;
  switch (side) {
    case 0:
      tight = b.width() - delta < kLinkedMinWidth, room = b.width() - kLinkedMinWidth;
      break;
    case 1:
      tight = b.height() - delta < kLinkedMinHeight, room = b.height() - kLinkedMinHeight;
      break;
    case 2:
      tight = b.width() + delta < kLinkedMinWidth, room = kLinkedMinWidth - b.width();
      break;
    case 3:
      tight = b.height() + delta < kLinkedMinHeight, room = kLinkedMinHeight - b.height();
      break;
  }
  if (tight) delta = std::clamp(room, std::min(0, delta), std::max(0, delta));
}

QRect MoveEdge(const QRect& b, int side, int delta) {
  switch (side) {
    case 0:
      return {b.x() + delta, b.y(), b.width() - delta, b.height()};
    case 1:
      return {b.x(), b.y() + delta, b.width(), b.height() - delta};
    case 2:
      return {b.x(), b.y(), b.width() + delta, b.height()};
    default:
      return {b.x(), b.y(), b.width(), b.height() + delta};
  }
}

// One axis of a linked resize: side is self's dragged edge, delta how far it moved.
// Returns how much the limits took off the move.
int ResizeAlongAxis(std::span<SnapWindow* const> frames, SnapWindow& self, int side, int delta) {
  for (SnapWindow* f : frames) f->ResizeVisit = 0;
  self.ResizeVisit = 0;
  const int wanted = delta;
  ResizeNeighbour(self, side, delta);
  self.ResizeVisit = 2;  // the caller sizes self from the corrected rectangle
  if (delta != 0) ResizeNeighbour(self, side, delta);
  return delta - wanted;
}

}  // namespace

void AddNeighbour(SnapWindow& w, int side, SnapWindow& other) {
  for (NDesc& link : w.Neighbours) {
    if (link.other == &other) {
      link.side = side;
      return;
    }
  }
  w.Neighbours.push_back({side, &other});
}

void ClearNeighbours(SnapWindow& w) { w.Neighbours.clear(); }

void LinkAdjacentWindows(std::span<SnapWindow* const> frames) {
  for (SnapWindow* f : frames) ClearNeighbours(*f);
  for (size_t i = 1; i < frames.size(); ++i) {
    SnapWindow& r = *frames[i];
    if (r.Iconic()) continue;
    const QRect rb = r.Bounds();
    for (size_t j = 0; j < i; ++j) {
      SnapWindow& s = *frames[j];
      if (s.Iconic()) continue;
      const QRect sb = s.Bounds();
      // Only the edge coordinates count; the windows need not overlap along the edge.
      int rSide = -1;
      if (sb.x() + sb.width() == rb.x())
        rSide = 3;
      else if (sb.y() + sb.height() == rb.y())
        rSide = 0;
      else if (rb.x() + rb.width() == sb.x())
        rSide = 1;
      else if (rb.y() + rb.height() == sb.y())
        rSide = 2;
      if (rSide < 0) continue;
      AddNeighbour(r, rSide, s);
      AddNeighbour(s, OppositeEdge(rSide), r);
    }
  }
}

void UnlinkWindow(std::span<SnapWindow* const> frames, SnapWindow& gone) {
  ClearNeighbours(gone);
  for (SnapWindow* f : frames)
    std::erase_if(f->Neighbours, [&gone](const NDesc& link) { return link.other == &gone; });
}

void WMMoving(std::span<SnapWindow* const> frames, const SnapWindow& self, QRect& r,
              const QRect& workArea, int barLastRow) {
  const int w = r.width(), h = r.height();
  int left = r.x(), top = r.y();
  if (Near(left, workArea.x()))
    left = workArea.x();
  else if (Near(left + w, workArea.x() + workArea.width()))
    left = workArea.x() + workArea.width() - w;
  if (Near(top, workArea.y()))
    top = workArea.y();
  else if (Near(top + h, workArea.y() + workArea.height()))
    top = workArea.y() + workArea.height() - h;
  if (Near(top, barLastRow)) top = barLastRow;
  for (const SnapWindow* o : frames) {
    if (o == &self) continue;
    const QRect ob = o->Bounds();
    const int lastColumn = ob.x() + ob.width() - 1, lastRow = ob.y() + ob.height() - 1;
    if (Near(left, lastColumn))
      left = lastColumn + 1;
    else if (Near(left + w, ob.x()))
      left = ob.x() - w;
    if (Near(top, lastRow))
      top = lastRow + 1;
    else if (Near(top + h, ob.y()))
      top = ob.y() - h;
  }
  r.moveTo(left, top);
}

int DraggedEdges(const QRect& current, const QRect& proposed) {
  int edges = 0;
  if (proposed.x() != current.x()) edges |= kSizeLeft;
  if (proposed.y() != current.y()) edges |= kSizeTop;
  if (proposed.x() + proposed.width() != current.x() + current.width()) edges |= kSizeRight;
  if (proposed.y() + proposed.height() != current.y() + current.height()) edges |= kSizeBottom;
  return edges;
}

void WMSizing(std::span<SnapWindow* const> frames, SnapWindow& self, int edges, QRect& r,
              bool linked) {
  if (!linked) return;
  const QRect current = self.Bounds();
  // Each axis starts from unvisited windows, so a corner drag also moves the windows above
  // or below, and a chain held still on one axis does not move on the other.
  if (const int dw = current.width() - r.width(); dw != 0) {
    if (edges & kSizeLeft)
      r.setLeft(r.left() + ResizeAlongAxis(frames, self, 0, dw));
    else if (edges & kSizeRight)
      r.setRight(r.right() + ResizeAlongAxis(frames, self, 2, -dw));
  }
  if (const int dh = current.height() - r.height(); dh != 0) {
    if (edges & kSizeTop)
      r.setTop(r.top() + ResizeAlongAxis(frames, self, 1, dh));
    else if (edges & kSizeBottom)
      r.setBottom(r.bottom() + ResizeAlongAxis(frames, self, 3, -dh));
  }
}

void ResizeNeighbour(SnapWindow& w, int side, int& delta) {
  if (delta == 0) return;
  const int linkSide = kLinkSideOfEdge[side];
  if (w.ResizeVisit == 0) {
    w.ResizeVisit = 1;
    ClampToMinimum(w.Bounds(), side, delta);
    for (const NDesc& link : w.Neighbours)
      if (link.side == linkSide && link.other->ResizeVisit == 0)
        ResizeNeighbour(*link.other, OppositeEdge(side), delta);
    return;
  }
  if (w.ResizeVisit == 1) w.SetBounds(MoveEdge(w.Bounds(), side, delta));
  w.ResizeVisit = 2;
  for (const NDesc& link : w.Neighbours)
    if (link.side == linkSide && link.other->ResizeVisit == 1)
      ResizeNeighbour(*link.other, OppositeEdge(side), delta);
}
