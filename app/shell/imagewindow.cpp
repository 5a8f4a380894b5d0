#include "shell/imagewindow.h"

#include "shell/mainfrm.h"
#include "shell/appglobals.h"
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
bool CloseCancelled = false;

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

ImageWindow* NewImageWindow(int width, int height, const QString& name) {
  if (!Units().Has<op::CreateImageWindow>() || !MainForm) return nullptr;
  if (ImgForms.size() >= kMaxImageWindows) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    return nullptr;
  }
  ImageWindow* window = Units().Call<op::CreateImageWindow>(MainForm->Workspace(), width, height, name);
  if (window) {
    ImageForm = window;
    ActiveBuffer = &window->Document();
  }
  return window;
}

bool CloseAllImages() {
  const QList<ImageWindow*> windows = ImgForms;
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    CloseCancelled = false;
    // A window that refuses to close without a question must not be torn down later
    // without one either: shutdown stops as for a cancel.
    if (!windows[i]->close() || CloseCancelled) return false;
  }
  return true;
}
