// The image window's Cancel button and progress bar during a filter run.
#include "filters/qt/filterfeedback.h"

#include <QCoreApplication>
#include <QToolButton>

#include "comps/dsprogrs.h"
#include "effects/progress.h"
#include "window/imagefrm.h"

namespace {

void ShowCancelButton(const ImageWorkspace& workspace, bool show) {
  if (TImageForm* form = CurrentImageForm(workspace)) form->CancelProgressBtn->setVisible(show);
}

void HideProgressBar(const ImageWorkspace& workspace) {
  if (TImageForm* form = CurrentImageForm(workspace)) form->ProgressBar->hide();
}

}  // namespace

void ProgressFeedback::Begin() {
  ShowCancelButton(workspace_, true);
  progress_.SetOperationKey(QStringLiteral("Procin"));
  progress_.BeginPercentProgress();
  // The filter's own callbacks show them when it uses them.
  HideProgressBar(workspace_);
  ShowCancelButton(workspace_, false);
}

bool ProgressFeedback::AbortRequested() {
  ShowCancelButton(workspace_, true);
  QCoreApplication::processEvents();
  // Cancel sets the protocol idle; a press already seen is kept.
  return progress_.ProgressIdle;
}

void ProgressFeedback::Progress(int32_t done, int32_t total) {
  if (TImageForm* form = CurrentImageForm(workspace_)) form->ProgressBar->show();
  progress_.SetProgressMax(total);
  progress_.StepProgress(done);
}

void ProgressFeedback::End() {
  ShowCancelButton(workspace_, false);
  progress_.EndProgress();
}
