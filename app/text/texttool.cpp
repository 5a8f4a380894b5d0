// The text tool's operations: its dialog comes and goes with the tool, presses and drags
// on the image move the preview, and a press in pick mode takes the shadow colour.
#include "text/texttool.h"

#include <QPlainTextEdit>
#include <QSpinBox>

#include "document/p_udbuf.h"
#include "document/selection.h"
#include "editing/pickertool.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "text/textfrm.h"
#include "window/mainfrm.h"

P_text::P_text(Program& program, ToolSwitch& tools) : program_(program), tools_(tools) {
  kindFlags = 2;
  pushesUndo = 0;
  deselectsFirst = 0;
  toolHelpContext = 3100;
  iconName = QStringLiteral("TextIcon");
}

P_text::~P_text() { delete form_; }

void P_text::Activate() {
  SetDisplayName(*this, QStringLiteral("TextIP"));
  placed = 1;
  // The selection goes before the preview is drawn, so that neither the undo step of
  // the deselection nor the pixels kept under the preview hold any of it.
  if (UDBuffer* doc = tools_.Host().Document()) Deselect(program_.units, *doc, true);
  // A dialog still on its way out (closed by the switch just now) is not reused.
  if (form_ == nullptr || form_->closing)
    form_ = new TTextForm(program_, *this, *this, tools_, program_.mainForm);
  form_->FormShow();
  form_->show();
  updating = false;
  form_->FontChanged(form_->Spacing);
  // Until the user has placed it, the dialog leaves the text it previews in sight.
  if (formLeft == -1) form_->PlaceBesideText();
  form_->activateWindow();
  form_->TextBox->setFocus();
}

bool P_text::ShowColorChange() {
  if (form_ == nullptr) return false;
  form_->ShowTextPreview();
  return true;
}

void P_text::Deactivate(P_icon* /*next*/) {
  if (form_ == nullptr) return;
  if (!form_->closing) {
    form_->closing = true;
    form_->close();
  }
  form_->HideTextPreview();
}

void P_text::DrawFeedback() {
  if (placed == 0) {
    const UDBuffer* doc = tools_.Host().Document();
    const int32_t x = tools_.LastDrawnX, y = tools_.LastDrawnY;
    if (doc != nullptr && x >= 0 && y >= 0 && x < doc->Width() && y < doc->Height())
      tools_.Host().SetStatusText(
          2, ColorReadout(doc->At(x, y) & 0xFFFFFF, program_.settings.ColorInHex));
    return;
  }
  if (form_ == nullptr || (tools_.ToolPhase != 3 && tools_.ToolPhase != 1)) return;
  form_->SetPosition(tools_.LastDrawnX, tools_.LastDrawnY);
  form_->ShowTextPreview();
  if (tools_.ToolPhase == 1) tools_.ToolPhase = 0;
}

void P_text::EraseFeedback() {
  if (form_ != nullptr && tools_.ToolPhase == 3) form_->HideTextPreview();
}

void P_text::Click(const ToolClick& at) {
  if (form_ == nullptr) return;
  form_->HideTextPreview();
  if (placed == 1) {
    form_->SetPosition(at.x, at.y);
    if (!tools_.ButtonDown) form_->ShowTextPreview();
    return;
  }
  const UDBuffer* doc = tools_.Host().Document();
  // A press beside the image picks nothing; the next press may.
  if (doc == nullptr || at.x < 0 || at.y < 0 || at.x >= doc->Width() || at.y >= doc->Height()) {
    form_->ShowTextPreview();
    return;
  }
  form_->SetShadowColor(doc->At(at.x, at.y) & 0xFFFFFF);
  tools_.Host().SetStatusText(2, QString());
  placed = 1;
  SetDisplayName(*this, QStringLiteral("TextIP"));
  form_->ShowTextPreview();
}
