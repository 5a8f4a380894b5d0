// The main window's zoom control: its position, moved without applying the zoom, and the
// current document's selection outline rescaled to it.
#include "window/zoomcontrol.h"

#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "document/p_udbuf.h"
#include "document/selection.h"
#include "document/zoom.h"
#include "window/imagewindow.h"

namespace {

// Null without a host, so callers need a fallback.
QSpinBox* ZoomControl(const ImageWorkspace& workspace) {
  return workspace.host ? workspace.host->ZoomControl() : nullptr;
}

}  // namespace

// Does nothing without an active document or when that document has no outline.
void RescaleSelectionOutline(const ImageWorkspace& workspace, UnitHub& units) {
  if (workspace.ActiveBuffer && workspace.ActiveBuffer->outline)
    ZoomSelectionOutline(units, *workspace.ActiveBuffer);
}

void SetZoomPosition(ImageWorkspace& workspace, int position) {
  // Clamping comes first, so the detached position obeys the same limits as the control.
  position = std::clamp(position, kMinZoomPos, kMaxZoomPos);
  if (QSpinBox* control = ZoomControl(workspace)) {
    // Programmatic moves are not the user's clicks.
    const QSignalBlocker quiet(control);
    control->setValue(position);
  } else {
    // Kept here while there is no control; ZoomPosition reads it back under the same condition.
    workspace.DetachedZoomPos = position;
  }
}

int ZoomPosition(const ImageWorkspace& workspace) {
  const QSpinBox* control = ZoomControl(workspace);
  return control ? control->value() : workspace.DetachedZoomPos;
}

double CurrentZoomFactor(const ImageWorkspace& workspace) {
  return ZoomFactorAt(ZoomPosition(workspace));
}

// The control moves before the outline is rescaled, since the outline follows the control's
// position. The returned factor belongs to the step chosen for x, so it can differ from x.
double SetZoomFactor(ImageWorkspace& workspace, UnitHub& units, double x) {
  const int position = ZoomPositionFor(x);
  SetZoomPosition(workspace, position);
  RescaleSelectionOutline(workspace, units);
  return ZoomFactorAt(position);
}

// Reads the same position as CurrentZoomFactor, so the two describe the same step.
uint32_t CurrentZoomRatio(const ImageWorkspace& workspace) {
  return ZoomRatioAt(ZoomPosition(workspace));
}
