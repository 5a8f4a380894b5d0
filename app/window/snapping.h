// Snapping of dragged image windows to the work area, the bar and each other, and the
// linked resizing that keeps touching windows tiled: the neighbour links and the geometry
// as plain functions over the windows' rectangles.
#pragma once

#include <QRect>
#include <cstdint>
#include <span>
#include <vector>

class SnapWindow;

// A link to a window whose edge touches this one.
struct NDesc {
  int32_t side;  // where other lies: 0 above, 1 right, 2 below, 3 left
  SnapWindow* other;
};

// A window that snaps and resizes along with its neighbours. Rectangles are left, top,
// width and height in workspace coordinates, and every right or bottom edge here is
// exclusive (left + width): a window whose left equals another's left + width touches
// it, and a window flush with the work area's right side has left + width equal to the
// work area's left + width.
class SnapWindow {
 public:
  virtual ~SnapWindow() = default;
  virtual QRect Bounds() const = 0;
  virtual void SetBounds(const QRect& bounds) = 0;
  virtual bool Iconic() const = 0;

  std::vector<NDesc> Neighbours;  // rebuilt by LinkAdjacentWindows, never edited in place
  uint8_t ResizeVisit = 0;        // 0 untouched, 1 clamped, 2 resized (or being dragged)
};

// Windows keep at least this size while they resize along with a neighbour.
inline constexpr int kLinkedMinWidth = 192, kLinkedMinHeight = 96;
// A dragged edge this close to a target (or closer) snaps to it.
inline constexpr int kSnapDistance = 3;

// Points w at other on side; a link to other that w already holds only changes its side.
void AddNeighbour(SnapWindow& w, int side, SnapWindow& other);
void ClearNeighbours(SnapWindow& w);
// Rebuilds every window's links from the edges that touch; minimised windows get none.
// frames is the windows in creation order.
void LinkAdjacentWindows(std::span<SnapWindow* const> frames);
// Drops gone's links and every link to it, so no resize can follow a closed window.
void UnlinkWindow(std::span<SnapWindow* const> frames, SnapWindow& gone);

// Moves the proposed rectangle r of self (its size kept) onto the work area's sides, onto
// the row under the bar (barLastRow: the windows overlap the bar's last row) and onto the
// edges of the other windows; later targets win.
void WMMoving(std::span<SnapWindow* const> frames, const SnapWindow& self, QRect& r,
              const QRect& workArea, int barLastRow);

enum SizingEdges { kSizeLeft = 1, kSizeTop = 2, kSizeRight = 4, kSizeBottom = 8 };
// The edges of current that proposed moves.
int DraggedEdges(const QRect& current, const QRect& proposed);
// Self is resized to r by dragging edges (SizingEdges). When linked, the touching edges of
// the windows beside each dragged edge move along, every window keeping at least
// kLinkedMinWidth x kLinkedMinHeight; r is pulled back by what that limit takes off.
void WMSizing(std::span<SnapWindow* const> frames, SnapWindow& self, int edges, QRect& r,
              bool linked);
// Moves edge side of w (0 left, 1 top, 2 right, 3 bottom) by delta pixels (positive:
// right or down), first limiting delta along the chain of touching edges (ResizeVisit 0),
// then moving every edge of that chain (ResizeVisit 1).
void ResizeNeighbour(SnapWindow& w, int side, int& delta);
