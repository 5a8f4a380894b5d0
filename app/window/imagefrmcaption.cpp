#include "window/imagefrmcaption.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "shell/workspace.h"

namespace {

// The frame's border and bar: a 3-pixel border, a 20-pixel bar, 16 x 16 buttons 2 pixels
// below its top edge.
constexpr CaptionMetrics kFrameMetrics{3, 3, 3, 3, 21, 15, 18, 20, 15};

}  // namespace

ImageFrameCaption::ImageFrameCaption(QWidget* frameWidget, CaptionedFrame& frame,
                                     const ImageWorkspace& workspace)
    : TMarsCaption(frameWidget), form_(frame), workspace_(workspace) {
  SetMetrics(kFrameMetrics);
  SetNumColors(128);
  UpdateColors();
}

void ImageFrameCaption::UpdateColors() {
  const QPalette palette = QApplication::palette();
  SetActiveBeginColor(palette.color(QPalette::Active, QPalette::Highlight));
  SetActiveEndColor(workspace_.ActiveCaptionColor);
  SetInactiveBeginColor(palette.color(QPalette::Inactive, QPalette::Highlight));
  SetInactiveEndColor(workspace_.InactiveCaptionColor);
}

void ImageFrameCaption::BringToFront() { form_.BringFrameToFront(); }

bool ImageFrameCaption::WindowIsActive() const { return form_.CaptionActive(); }
bool ImageFrameCaption::IsIconic() const { return form_.IsMinimized(); }
bool ImageFrameCaption::IsZoomed() const { return form_.IsMaximized(); }

void ImageFrameCaption::SystemCommand(SysCommand command) {
  switch (command) {
    case SysCommand::Close:
      form_.CloseFrame();
      break;
    case SysCommand::Minimize:
      form_.Minimize();
      break;
    case SysCommand::Maximize:
      form_.Maximize();
      break;
    case SysCommand::Restore:
      form_.Restore();
      break;
    default:
      TMarsCaption::SystemCommand(command);
      break;
  }
}
