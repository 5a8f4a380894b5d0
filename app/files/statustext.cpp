#include "files/statustext.h"

#include <QTimer>

#include "shell/imagefrm.h"

void ShowStatusText(const QString& text, int seconds) {
  TImageForm* form = CurrentImageForm();
  if (!form) return;
  form->SetPanelText(0, text);
  if (seconds <= 0) return;
  QTimer::singleShot(seconds * 1000, form, [form, text] {
    if (form->PanelText(0) == text) form->SetPanelText(0, QString());
  });
}
