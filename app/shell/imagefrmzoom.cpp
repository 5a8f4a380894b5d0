// Applying the zoom control's position to the current image window: the view's size and
// scale, the scroll position that keeps the anchor point in place, caption and status.
#include "comps/tbuffer.h"
#include "shell/imagefrm.h"
#include "shell/imagefrmscroll.h"
#include "shell/imagewindow.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/zoom.h"

void ApplyZoom() {
  TImageForm* const window = CurrentImageForm();
  if (!window || !Workspace().ActiveBuffer || Workspace().ActiveBuffer->Empty()) return;
  TBuffer& view = *window->ShowBuf;
  TEventScrollBox& box = *window->MaxSize;
  const int width = Workspace().ActiveBuffer->Width(), height = Workspace().ActiveBuffer->Height();

  int position = ZoomPosition();
  const int capped = CappedZoomPosition(position, width, height);
  // ZoomClick has already rescaled the selection outline for the uncapped position, so a cap that
  // changes the position needs it done again.
  if (capped != position) {
    SetZoomPosition(capped);
    RescaleSelectionOutline();
    position = capped;
  }
  const double factor = ZoomFactorAt(position);

  // The anchor is in the scroll box's coordinates: with the view at x = -200 and the mouse at 300
  // within it, 100. Without a mouse position the middle of the box is used.
  QPoint anchor(view.x() + Workspace().ZoomAnchorX, view.y() + Workspace().ZoomAnchorY);
  if (Workspace().ZoomAnchorX == -1)
    anchor = QPoint(box.ClientSize().width() / 2, box.ClientSize().height() / 2);
  const QPoint offset = anchor - view.pos();

  const uint32_t ratio = ZoomRatioAt(position);
  // The low 16 bits multiply and the high 16 divide: 0x00020001 shows 101 pixels as 50. The 64-bit
  // type keeps the product from overflowing.
  const int64_t numerator = ratio & 0xFFFF, denominator = ratio >> 16;
  view.SetZoom(static_cast<int>(ratio));
  view.setGeometry(view.x(), view.y(), static_cast<int>(numerator * width / denominator),
                   static_cast<int>(numerator * height / denominator));
  window->MaxSizeResize();
  // window->ZoomFactor is still the old factor here and the new positions are worked out from
  // both, so it must not be updated earlier.
  box.SetPositions(AnchoredScroll(offset.x(), factor, window->ZoomFactor, anchor.x()),
                   AnchoredScroll(offset.y(), factor, window->ZoomFactor, anchor.y()));

  UpdateVisibleArea();
  if (Prefs().Clipping) Units().Call<op::PreviewStale>();
  if (WindowHost()) WindowHost()->ShowZoomLabel(ZoomLabelAt(position));
  window->ZoomFactor = factor;
  view.update();
  window->ZoomPos = position;
  window->UpdateCaption();
}

void ZoomClick(int oldPosition, bool shift) {
  int position = ZoomPosition();
  // The direction comes from the click: going from 5 to 6 passes 6 and 1.
  if (shift && position != oldPosition)
    SetZoomPosition(ShiftedZoomPosition(position, position > oldPosition ? 1 : -1));
  Units().Call<op::CloseUndoList>();
  RescaleSelectionOutline();
  ApplyZoom();
}
