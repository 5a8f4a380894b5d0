// Applying the zoom control's position to the current image window: the view's size and
// scale, the scroll position that keeps the anchor point in place, caption and status.
#include "comps/tbuffer.h"
#include "document/zoom.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/imagewindow.h"
#include "window/zoomcontrol.h"

// Until near the end window->ZoomFactor still holds the old factor, which the scroll calculation
// needs beside the new one; storing the new one earlier would lose the anchor.
void ApplyZoom(Program& program) {
  ImageWorkspace& workspace = program.workspace;
  TImageForm* const window = CurrentImageForm(workspace);
  if (!window || !workspace.ActiveBuffer || workspace.ActiveBuffer->Empty()) return;
  TBuffer& view = *window->ShowBuf;
  TEventScrollBox& box = *window->MaxSize;
  const int width = workspace.ActiveBuffer->Width(), height = workspace.ActiveBuffer->Height();

  int position = ZoomPosition(workspace);
  // The image's size can limit the zoom; the lower position goes back to the workspace so that
  // control and view agree.
  const int capped = CappedZoomPosition(position, width, height);
  if (capped != position) {
    SetZoomPosition(workspace, capped);
    RescaleSelectionOutline(workspace, program.units);
    position = capped;
  }
  const double factor = ZoomFactorAt(position);

  // The anchor is kept in viewport coordinates and offset within the view: a view at -100 with
  // ZoomAnchorX 150 gives 50 and 150.
  QPoint anchor(view.x() + workspace.ZoomAnchorX, view.y() + workspace.ZoomAnchorY);
  if (workspace.ZoomAnchorX == -1)
    anchor = QPoint(box.ClientSize().width() / 2, box.ClientSize().height() / 2);
  const QPoint offset = anchor - view.pos();

  const uint32_t ratio = ZoomRatioAt(position);
  // The low 16 bits are the numerator, the high ones the denominator: 0x00030001 is 1:3 and turns
  // 100 pixels into 33. The 64-bit product cannot overflow before the division.
  const int64_t numerator = ratio & 0xFFFF, denominator = ratio >> 16;
  view.SetZoom(static_cast<int>(ratio));
  view.setGeometry(view.x(), view.y(), static_cast<int>(numerator * width / denominator),
                   static_cast<int>(numerator * height / denominator));
  window->MaxSizeResize();
  // Positions are clamped to the bars' ranges, so this follows the resize.
  box.SetPositions(AnchoredScroll(offset.x(), factor, window->ZoomFactor, anchor.x()),
                   AnchoredScroll(offset.y(), factor, window->ZoomFactor, anchor.y()));

  UpdateVisibleArea(program);
  if (program.settings.Clipping) program.units.Call<op::PreviewStale>();
  if (workspace.host) workspace.host->ShowZoomLabel(ZoomLabelAt(position));
  window->ZoomFactor = factor;
  view.update();
  window->ZoomPos = position;
  window->UpdateCaption();
}

void ZoomClick(Program& program, int oldPosition, bool shift) {
  ImageWorkspace& workspace = program.workspace;
  int position = ZoomPosition(workspace);
  // Shift changes the target in the direction the control just moved.
  if (shift && position != oldPosition)
    SetZoomPosition(workspace, ShiftedZoomPosition(position, position > oldPosition ? 1 : -1));
  program.units.Call<op::CloseUndoList>();
  RescaleSelectionOutline(workspace, program.units);
  ApplyZoom(program);
}
