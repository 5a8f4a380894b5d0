// The effect box.
#include "effects/effectbox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "effects/effectcatalog.h"
#include "effects/effectnames.h"
#include "shell/lang.h"

TEffectBox::TEffectBox(EffectCatalog& catalog, P_wq_component& tool, EffectUi& ui)
    : catalog_(catalog), tool_(tool), ui_(ui) {
  setObjectName(QStringLiteral("EffectBox"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  copyright_ = new QLabel(this);
  copyright_->setObjectName(QStringLiteral("CopyrightMessage"));
  layout->addWidget(copyright_);
  auto* buttons = new QHBoxLayout;
  PreviewBtn = new QPushButton(this);
  PreviewBtn->setObjectName(QStringLiteral("PreviewBtn"));
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  for (QPushButton* button : {PreviewBtn, OkBtn, CancelBtn}) buttons->addWidget(button);
  layout->addLayout(buttons);
  connect(PreviewBtn, &QPushButton::clicked, this, [this] { tool_.PreviewBtnClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { tool_.OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { tool_.CancelBtnClick(); });
}

void TEffectBox::Open(int effectIndex) {
  effectIndex_ = effectIndex;
  const ZDLDSTR& effect = catalog_.Effect(effectIndex);
  setWindowTitle(TranslateName(DescriptorText(effect.name)));
  copyright_->setText(DescriptorText(effect.copyright));
  copyright_->setToolTip(DescriptorText(effect.contact));
  PreviewBtn->setVisible(effect.HasOption('P'));
  Enable(true);
  // An earlier Close left this set; still set, it would let the user's next close bypass the tool.
  closing_ = false;
  // The texts and the Preview button differ between effects, so the size is fitted anew.
  adjustSize();
}

void TEffectBox::Show() {
  show();
  raise();
  activateWindow();
}

void TEffectBox::Close() {
  // Until the next Open a close event is now accepted instead of cancelling through the tool
  // again.
  closing_ = true;
  hide();
  ui_.UseProgramHelp();
}

// Changes the caption alone: no button is disabled, so clicks still reach the tool during a run.
void TEffectBox::Enable(bool on) {
  // During a run Preview reads Stop; OK and Cancel stop the run as well.
  PreviewBtn->setText(Translate(on ? QStringLiteral("&Preview") : QStringLiteral("&Stop")));
}

// Copies the whole block, so edited must hold ZDL_PARAMETER_BLOCK_SIZE bytes. Before the first
// Open it is left untouched.
void TEffectBox::ReadValues(unsigned char* edited) {
  // The box has no controls: the values are the effect's current ones.
  if (effectIndex_ >= 0) std::memcpy(edited, catalog_.Effect(effectIndex_).current.bytes, ZDL_PARAMETER_BLOCK_SIZE);
}

void TEffectBox::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (closing_) {
    event->accept();
    return;
  }
  tool_.CancelBtnClick();
}

void TEffectBox::keyPressEvent(QKeyEvent* event) {
  // Esc cancels (or stops a run) through the tool, never by closing the box behind its back.
  if (event->key() == Qt::Key_Escape) {
    tool_.CancelBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TEffectBox::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // Activation changes before the first Open or while the tool is inactive leave the help alone.
  if (event->type() != QEvent::ActivationChange || effectIndex_ < 0 || !tool_.Active()) return;
  if (isActiveWindow())
    ui_.UseEffectHelp(DescriptorText(catalog_.Effect(effectIndex_).helpFile));
  else
    ui_.UseProgramHelp();
}
