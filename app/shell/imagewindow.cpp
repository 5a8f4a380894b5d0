#include "shell/imagewindow.h"

#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/p_udbuf.h"
#include "shell/unitops.h"
#include "shell/units.h"

QList<ImageWindow*> ImgForms;
ImageWindow* ImageForm = nullptr;
UDBuffer* ActiveBuffer = nullptr;
bool AppInactive = false;
bool LayoutChanged = false;

ImageWindow::ImageWindow(QWidget* workspace) : QWidget(workspace) {
  setAttribute(Qt::WA_DeleteOnClose);
  ImgForms.append(this);
}

ImageWindow::~ImageWindow() {
  ImgForms.removeOne(this);
  if (ImageForm == this) {
    ImageForm = nullptr;
    ActiveBuffer = nullptr;
  }
  if (ImgForms.isEmpty()) PostMainMessage(WM_LASTIMAGECLOSED);
}

CloseDecision ImageWindow::RequestClose() {
  closeCancelled_ = false;
  if (close()) return CloseDecision::Closed;
  return closeCancelled_ ? CloseDecision::Cancelled : CloseDecision::Refused;
}

ImageWindow* NewImageWindow(int width, int height, const QString& name) {
  ImageWindowHost* const host = WindowHost();
  if (!Units().Has<op::CreateImageWindow>() || !host) return nullptr;
  if (ImgForms.size() >= kMaxImageWindows) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    return nullptr;
  }
  ImageWindow* window = Units().Call<op::CreateImageWindow>(host->Workspace(), width, height, name);
  if (window) {
    ImageForm = window;
    ActiveBuffer = &window->Document();
  }
  return window;
}

bool CloseAllImages() {
  const QList<ImageWindow*> windows = ImgForms;
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    // A window that refuses to close without a question must not be torn down later
    // without one either: shutdown stops as for a cancel.
    if (windows[i]->RequestClose() != CloseDecision::Closed) return false;
  }
  return true;
}
