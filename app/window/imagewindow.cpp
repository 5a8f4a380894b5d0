/*
 * Keeps the list of image windows and the current one in step with the windows' lives. A window
 * joins ImgForms when constructed and leaves it when destroyed, clearing the current pointers if
 * they were its own. NewImageWindow has the hub create a window and makes it current;
 * CloseAllImages goes through RequestClose, which turns the outcome of a close into a decision.
 */
#include "window/imagewindow.h"

#include "document/p_udbuf.h"
#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/unitops.h"
#include "shell/units.h"

ImageWindow::ImageWindow(ImageWorkspace& windows, QWidget* workspace)
    : QWidget(workspace), windows_(windows) {
  setAttribute(Qt::WA_DeleteOnClose);
  windows_.ImgForms.append(this);
}

ImageWindow::~ImageWindow() {
  windows_.ImgForms.removeOne(this);
  if (windows_.ImageForm == this) {
    windows_.ImageForm = nullptr;
    windows_.ActiveBuffer = nullptr;
  }
  if (windows_.ImgForms.isEmpty() && windows_.host)
    windows_.host->PostProgramMessage(WM_LASTIMAGECLOSED, 0, 0);
}

CloseDecision ImageWindow::RequestClose() {
  // Cleared first, or an earlier cancel would make a later refusal look cancelled.
  closeCancelled_ = false;
  if (close()) return CloseDecision::Closed;
  return closeCancelled_ ? CloseDecision::Cancelled : CloseDecision::Refused;
}

ImageWindow* NewImageWindow(ImageWorkspace& workspace, UnitHub& units, int width, int height,
                            const QString& name) {
  ImageWindowHost* const host = workspace.host;
  if (!units.Has<op::CreateImageWindow>() || !host) return nullptr;
  if (workspace.ImgForms.size() >= kMaxImageWindows) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    return nullptr;
  }
  ImageWindow* window =
      units.Call<op::CreateImageWindow>(host->WorkspaceWidget(), width, height, name);
  if (window) {
    workspace.ImageForm = window;
    workspace.ActiveBuffer = &window->Document();
  }
  return window;
}

bool CloseAllImages(const ImageWorkspace& workspace) {
  // A copy, because a destroyed window removes itself from ImgForms.
  const QList<ImageWindow*> windows = workspace.ImgForms;
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    // A window that refuses to close without a question must not be torn down later
    // without one either: shutdown stops as for a cancel.
    if (windows[i]->RequestClose() != CloseDecision::Closed) return false;
  }
  return true;
}
