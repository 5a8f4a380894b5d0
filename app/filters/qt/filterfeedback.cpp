// The image window's Cancel button and progress bar during a filter run.
#include "filters/qt/filterfeedback.h"

#include <QCoreApplication>
#include <QToolButton>

#include "comps/dsprogrs.h"
#include "shell/imagefrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

void ImageWindowFeedback::Begin() {
  cancelled_ = false;
  Units().Provide<op::OperationRunning>([] { return true; });
  Units().Provide<op::CancelOperation>([this] { cancelled_ = true; });
}

bool ImageWindowFeedback::AbortRequested() {
  if (TImageForm* form = CurrentImageForm()) form->CancelProgressBtn->show();
  // A press already seen is kept: the events let through now cannot undo it.
  QCoreApplication::processEvents();
  return cancelled_;
}

void ImageWindowFeedback::Progress(int32_t done, int32_t total) {
  TImageForm* form = CurrentImageForm();
  if (!form) return;
  form->ProgressBar->show();
  form->ProgressBar->SetMax(total);
  form->ProgressBar->SetPosition(done);
}

void ImageWindowFeedback::End() {
  if (TImageForm* form = CurrentImageForm()) {
    form->CancelProgressBtn->hide();
    form->ProgressBar->hide();
  }
  Units().Withdraw<op::OperationRunning>();
  Units().Withdraw<op::CancelOperation>();
}
