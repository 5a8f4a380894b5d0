// Saving and restoring the pixels under a preview stamp.
#include "editing/brushsave.h"

#include <algorithm>
#include <new>

#include "document/p_udbuf.h"

using rasterkit::Pair;
using rasterkit::Rect;

bool SaveUnderBrush(UDBuffer& doc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  StampSave.Free();
  if (doc.Empty()) return false;
  // Only what lies in the image can be covered, so only that is kept.
  const Rect area = Intersection(
      Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), doc.Bounds());
  if (area.Empty()) return false;
  try {
    StampSave.Alloc(Pair<int>(area.right - area.left + 1, area.bottom - area.top + 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  StampSave.Copy(doc, Pair<int>(-area.left, -area.top), 0xFFFFFFFFu);
  StampSave.left = area.left;
  StampSave.top = area.top;
  StampSave.right = area.right;
  StampSave.bottom = area.bottom;
  return true;
}

Rect RestoreUnderBrush(UDBuffer& doc) {
  if (StampSave.Empty()) return Rect(0, 0, -1, -1);
  const Rect area = StampSave.Bounds();
  doc.Copy(StampSave, Pair<int>(0, 0), 0xFFFFFFFFu);
  StampSave.Free();
  return area;
}
