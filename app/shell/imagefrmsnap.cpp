#include "shell/imagefrmsnap.h"

#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/settings.h"
#include "shell/snapping.h"
#include "shell/unitseams.h"

std::vector<SnapWindow*> SnapWindows() {
  std::vector<SnapWindow*> windows;
  for (ImageWindow* window : ImgForms)
    if (auto* form = qobject_cast<TImageForm*>(window)) windows.push_back(form);
  return windows;
}

void InstallWindowSnapping() {
  FormSeams.moving = [](TImageForm& form, QRect& proposed) {
    // The frames live in the workspace, which begins right under the bar: the row the
    // windows share with the bar is the work area's top row.
    WMMoving(SnapWindows(), form, proposed, WorkArea, WorkArea.top());
    LayoutChanged = true;
  };
  FormSeams.sizing = [](TImageForm& form, QRect& proposed) {
    WMSizing(SnapWindows(), form, DraggedEdges(form.geometry(), proposed), proposed, ResizeNeigh);
    LayoutChanged = true;
  };
  Seams.linkAdjacentWindows = [] { LinkAdjacentWindows(SnapWindows()); };
}
