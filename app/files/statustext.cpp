#include "files/statustext.h"

#include <QTimer>

#include "window/imagefrm.h"

namespace {
constexpr int kMessagePanel = 3;
}  // namespace

void ShowStatusText(const QString& text, int seconds) {
  TImageForm* form = CurrentImageForm(Workspace());
  if (!form) return;
  form->SetPanelText(kMessagePanel, text);
  if (seconds <= 0) return;
  QTimer::singleShot(seconds * 1000, form, [form, text] {
    if (form->PanelText(kMessagePanel) == text) form->SetPanelText(kMessagePanel, QString());
  });
}
