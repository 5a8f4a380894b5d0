#include "window/imagefrmsnap.h"

#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/snapping.h"

void InstallWindowSnapping(Program& program) {
  ImageWorkspace& workspace = program.workspace;
  program.units.Provide<op::FrameMoving>([&workspace](TImageForm& form, QRect& proposed) {
    // The frames live in the workspace, which begins right under the bar: the row the
    // windows share with the bar is the work area's top row.
    WMMoving(SnapWindows(workspace), form, proposed, workspace.WorkArea, workspace.WorkArea.top());
    workspace.LayoutChanged = true;
  });
  program.units.Provide<op::FrameSizing>([&program](TImageForm& form, QRect& proposed) {
    WMSizing(SnapWindows(program.workspace), form, DraggedEdges(form.geometry(), proposed),
             proposed, program.settings.ResizeNeigh);
    program.workspace.LayoutChanged = true;
  });
  program.units.Provide<op::LinkAdjacentWindows>(
      [&workspace] { LinkAdjacentWindows(SnapWindows(workspace)); });
}
