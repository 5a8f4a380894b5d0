// Saving and restoring the pixels under a preview stamp.
#include "editing/brushsave.h"

#include <algorithm>
#include <new>

#include "document/p_udbuf.h"

using rasterkit::Pair;
using rasterkit::Rect;

bool SaveUnderBrush(UDBuffer& stampSave, UDBuffer& doc, int32_t x1, int32_t y1, int32_t x2,
                    int32_t y2) {
  stampSave.Free();
  if (doc.Empty()) return false;
  // Only what lies in the image can be covered, so only that is kept.
  const Rect area = Intersection(
      Rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)), doc.Bounds());
  if (area.Empty()) return false;
  try {
    stampSave.Alloc(Pair<int>(area.right - area.left + 1, area.bottom - area.top + 1));
  } catch (const std::bad_alloc&) {
    return false;
  }
  stampSave.Copy(doc, Pair<int>(-area.left, -area.top), 0xFFFFFFFFu);
  stampSave.left = area.left;
  stampSave.top = area.top;
  stampSave.right = area.right;
  stampSave.bottom = area.bottom;
  return true;
}

Rect RestoreUnderBrush(UDBuffer& stampSave, UDBuffer& doc) {
  if (stampSave.Empty()) return Rect(0, 0, -1, -1);
  const Rect area = stampSave.Bounds();
  doc.Copy(stampSave, Pair<int>(0, 0), 0xFFFFFFFFu);
  stampSave.Free();
  return area;
}
