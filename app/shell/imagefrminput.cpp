// Routing of the image window's mouse, wheel and keys.
#include "shell/imagefrminput.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "shell/appglobals.h"
#include "shell/imagefrm.h"
#include "shell/imagefrmscroll.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/zoom.h"

// A positive delta lowers the position: 120 moves the bar back by 60. The halving truncates, so a
// delta of 1 moves nothing.
void WheelScroll(TImageForm& form, int delta, bool ctrl) {
  TEventScrollBox& box = *form.MaxSize;
  if (ctrl)
    box.SetPositions(box.HorzPosition() - delta / 2, box.VertPosition());
  else
    box.SetPositions(box.HorzPosition(), box.VertPosition() - delta / 2);
  form.MaxSizeScroll();
}

bool ViewInput(TImageForm& form, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // The click that activates the program, and one right after another window became
      // current, do not reach the tool.
      if (Workspace().AppInactive || (MainForm && MainForm->ImageChangeTimer.isActive()))
        return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      ZoomAnchorX = at.x();
      ZoomAnchorY = at.y();
      // The position is in the view's own pixels and goes to the tool unscaled, with the zoom
      // factor beside it.
      Units().Call<op::ToolMouseDown>(static_cast<int>(mouse->button()), static_cast<int>(mouse->modifiers()),
                                      at.x(), at.y(), form.ZoomFactor);
      return true;
    }
    case QEvent::MouseMove: {
      // Moves over an image window that is not the current one leave the tool and the anchor
      // alone.
      if (&form != Workspace().ImageForm) return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      ZoomAnchorX = at.x();
      ZoomAnchorY = at.y();
      Units().Call<op::ToolMouseMove>(static_cast<int>(mouse->modifiers()), at.x(), at.y(), form.ZoomFactor);
      return true;
    }
    // Passed on without the checks made for a press, so a tool can get a release whose press it
    // never saw.
    case QEvent::MouseButtonRelease:
      Units().Call<op::ToolMouseUp>();
      return true;
    case QEvent::Leave:
      // -1 marks that there is no mouse position.
      ZoomAnchorX = ZoomAnchorY = -1;
      Units().Call<op::ToolMouseLeave>();
      return false;
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      WheelScroll(form, wheel->angleDelta().y(), wheel->modifiers() & Qt::ControlModifier);
      return true;
    }
    default:
      return false;
  }
}

// The cast comes before the type test, so event must be a key event; whatever is not a release
// counts as a press. A release is reported as unused even though the tool hears of it.
bool KeyInput(TImageForm&, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  if (event->type() == QEvent::KeyRelease) {
    Units().Call<op::ToolKeyUp>();
    return false;
  }
  const int modifiers = static_cast<int>(key->modifiers());
  // The colour keys are asked only when the tool declines the key.
  return Units().Call<op::ToolKeyDown>(key->key(), modifiers) || Units().Call<op::ColourKeyDown>(key->key(), modifiers);
}
