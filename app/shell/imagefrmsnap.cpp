#include "shell/imagefrmsnap.h"

#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/settings.h"
#include "shell/snapping.h"
#include "shell/unitops.h"
#include "shell/units.h"

void InstallWindowSnapping() {
  Units().Provide<op::FrameMoving>([](TImageForm& form, QRect& proposed) {
    // The frames live in the workspace, which begins right under the bar: the row the
    // windows share with the bar is the work area's top row.
    WMMoving(SnapWindows(), form, proposed, WorkArea, WorkArea.top());
    Workspace().LayoutChanged = true;
  });
  Units().Provide<op::FrameSizing>([](TImageForm& form, QRect& proposed) {
    WMSizing(SnapWindows(), form, DraggedEdges(form.geometry(), proposed), proposed,
             Prefs().ResizeNeigh);
    Workspace().LayoutChanged = true;
  });
  Units().Provide<op::LinkAdjacentWindows>([] { LinkAdjacentWindows(SnapWindows()); });
}
