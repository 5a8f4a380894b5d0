// Routing of the image window's mouse and wheel; the tools' repaints.
#include "window/imagefrminput.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "comps/tbuffer.h"
#include "document/zoom.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

void WheelScroll(TImageForm& form, int delta, bool ctrl) {
  TEventScrollBox& box = *form.MaxSize;
  if (ctrl)
    box.SetPositions(box.HorzPosition() - delta / 2, box.VertPosition());
  else
    box.SetPositions(box.HorzPosition(), box.VertPosition() - delta / 2);
  form.MaxSizeScroll();
}

bool ViewInput(Program& program, TImageForm& form, QEvent* event, bool onImage) {
  ImageWorkspace& workspace = program.workspace;
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    WheelScroll(form, wheel->angleDelta().y(), wheel->modifiers() & Qt::ControlModifier);
    wheel->accept();
    return true;
  }
  if (!onImage) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      // The click that activates the program, and one right after another window became
      // current, do not reach the tool.
      if (workspace.AppInactive ||
          (program.mainForm && program.mainForm->ImageChangeTimer.isActive()))
        return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      workspace.ZoomAnchorX = at.x();
      workspace.ZoomAnchorY = at.y();
      program.units.Call<op::ToolMouseDown>(static_cast<int>(mouse->button()),
                                            static_cast<int>(mouse->modifiers()), at.x(), at.y(),
                                            form.ZoomFactor);
      return true;
    }
    case QEvent::MouseMove: {
      if (&form != workspace.ImageForm) return false;
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      workspace.ZoomAnchorX = at.x();
      workspace.ZoomAnchorY = at.y();
      program.units.Call<op::ToolMouseMove>(static_cast<int>(mouse->modifiers()), at.x(), at.y(),
                                            form.ZoomFactor);
      return true;
    }
    case QEvent::MouseButtonRelease:
      program.units.Call<op::ToolMouseUp>();
      return true;
    case QEvent::Leave:
      workspace.ZoomAnchorX = workspace.ZoomAnchorY = -1;
      program.units.Call<op::ToolMouseLeave>();
      return false;
    default:
      return false;
  }
}

QRect ImageRectInView(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double z) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const auto view = [z](int32_t v, int margin) {
    return static_cast<int>(std::clamp(std::trunc(v * z + margin), -1e9, 1e9));
  };
  return QRect(QPoint(view(x1, -1), view(y1, -1)), QPoint(view(x2, 1) - 1, view(y2, 1) - 1));
}

void InvalidateImageRect(const ImageWorkspace& workspace, const UDBuffer& doc, int32_t x1,
                         int32_t y1, int32_t x2, int32_t y2) {
  for (ImageWindow* window : workspace.ImgForms) {
    auto* form = qobject_cast<TImageForm*>(window);
    if (form != nullptr && &form->Document() == &doc)
      form->ShowBuf->update(ImageRectInView(x1, y1, x2, y2, form->ZoomFactor));
  }
}

// The frame's own events and those of its view and margin, which it watches.
bool TImageForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    if (event->type() == QEvent::Resize && IsMaximized()) setGeometry(parentWidget()->rect());
  } else {
    if (event->type() == QEvent::MouseButtonPress) {
      FormActivate();
      raise();
    }
    if ((watched == ShowBuf || watched == MaxSize->viewport()) &&
        ViewInput(program_, *this, event, watched == ShowBuf))
      return true;
  }
  return ImageWindow::eventFilter(watched, event);
}
