/*
 * Puts a text in one status panel and can clear it later.
 */
#include "files/statustext.h"

#include <QTimer>

#include "window/imagefrm.h"

namespace {
constexpr int kMessagePanel = 3;
}  // namespace

void ShowStatusText(const ImageWorkspace& workspace, const QString& text, int seconds) {
  TImageForm* form = CurrentImageForm(workspace);
  if (!form) return;
  form->SetPanelText(kMessagePanel, text);
  if (seconds <= 0) return;
  // form is the timer's context, so a window destroyed earlier cancels the call.
  QTimer::singleShot(seconds * 1000, form, [form, text] {
    if (form->PanelText(kMessagePanel) == text) form->SetPanelText(kMessagePanel, QString());
  });
}
