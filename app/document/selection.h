// The selection of a document: tracing the outline of its selected pixels, rescaling the
// outline to the zoom, the dotted line the view draws along it, deselecting and the
// bounding rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "document/p_udbuf.h"
#include "rasterkit/geometry.h"

class UnitHub;

// What the selection asks of the windows around it (the activity timer, the busy cursor,
// a repaint, the zoom) are the selection host operations of shell/unitops.h.

// Rebuilds doc.outline from the selected pixels inside the selection rectangle (clipped
// to the image); no selected pixel leaves no outline. Switches the activity timer off
// (ZoomSelectionOutline, which always follows, switches it on again).
void TraceSelectionOutline(UnitHub& units, UDBuffer& doc, bool busyCursor);
// Rebuilds doc.zoomOutline at the current zoom when doc has an outline; then repaints the
// view and switches the activity timer on.
void ZoomSelectionOutline(UnitHub& units, UDBuffer& doc);

// Removes doc's selection (bits, outlines, rectangle), recording an undo step first when
// recordUndo is set; nothing when doc has no outline.
void Deselect(UnitHub& units, UDBuffer& doc, bool recordUndo);
// Sets doc's selection rectangle to the bounds of its selected pixels (or to empty).
void ComputeSelectionBounds(UDBuffer& doc);
// Makes the rectangle and both outlines follow doc's selected pixels after they were
// replaced wholesale (undo and redo): bounds, trace with the busy cursor, rescaling.
void RebuildSelectionOutline(UnitHub& units, UDBuffer& doc);

// One dot of the dotted outline, in view coordinates.
struct AntDot {
  int32_t x, y;
  uint32_t colour;  // 0x000000 or 0xFFFFFF
  friend bool operator==(const AntDot&, const AntDot&) = default;
};
inline constexpr uint32_t kAntBlack = 0x000000, kAntWhite = 0xFFFFFF;
// Moves the phase of the pattern (the workspace's AntsPhase) one step: the dots march.
void AdvanceAntsPhase(int32_t& phase);
// The dots of doc.zoomOutline that fall inside visible (the view's visible part); with
// advance the pattern first moves one step on.
std::vector<AntDot> MarchingAntsDots(const UDBuffer& doc, int32_t& phase, rasterkit::Rect visible,
                                     bool advance);
