/*
 * Keeps the list of image windows, the current window and its buffer in step with the windows'
 * lives. A window enters the list when constructed and leaves it when destroyed, and the last one
 * to go posts a message. New windows come from a factory registered with the unit hub and become
 * current on success.
 */
#include "shell/imagewindow.h"

#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/p_udbuf.h"
#include "shell/unitops.h"
#include "shell/units.h"

ImageWindow::ImageWindow(QWidget* workspace) : QWidget(workspace) {
  setAttribute(Qt::WA_DeleteOnClose);
  Workspace().ImgForms.append(this);
}

ImageWindow::~ImageWindow() {
  Workspace().ImgForms.removeOne(this);
  if (Workspace().ImageForm == this) {
    Workspace().ImageForm = nullptr;
    Workspace().ActiveBuffer = nullptr;
  }
  if (Workspace().ImgForms.isEmpty()) PostMainMessage(WM_LASTIMAGECLOSED);
}

CloseDecision ImageWindow::RequestClose() {
  // Cleared first, so that an earlier cancelled attempt cannot decide this answer.
  closeCancelled_ = false;
  if (close()) return CloseDecision::Closed;
  return closeCancelled_ ? CloseDecision::Cancelled : CloseDecision::Refused;
}

ImageWindow* NewImageWindow(int width, int height, const QString& name) {
  ImageWindowHost* const host = WindowHost();
  if (!Units().Has<op::CreateImageWindow>() || !host) return nullptr;
  if (Workspace().ImgForms.size() >= kMaxImageWindows) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    return nullptr;
  }
  ImageWindow* window =
      Units().Call<op::CreateImageWindow>(host->WorkspaceWidget(), width, height, name);
  if (window) {
    Workspace().ImageForm = window;
    Workspace().ActiveBuffer = &window->Document();
  }
  return window;
}

bool CloseAllImages() {
  // Windows take themselves off the shared list when destroyed, so the loop walks a copy, from its
  // end.
  const QList<ImageWindow*> windows = Workspace().ImgForms;
  for (qsizetype i = windows.size() - 1; i >= 0; --i) {
    // A window that refuses to close without a question must not be torn down later
    // without one either: shutdown stops as for a cancel.
    if (windows[i]->RequestClose() != CloseDecision::Closed) return false;
  }
  return true;
}
