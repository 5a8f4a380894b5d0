/*
 * Asks for the colour limit options in a modal dialog and runs LimitColors on the active image
 * when Ok is pressed. The controls start from the caller's choice, which is overwritten only once
 * the work has succeeded, so Cancel or a failed undo step leaves the remembered options alone.
 * LimitColors1Click opens the dialog and hands its last position back through the two integers.
 */
#include "limitnew/limitfrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "document/p_udbuf.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/screencenter.h"

namespace {

// The help tests find this number by matching the text of the line, and expect the program's help
// page to have an anchor 1410.
constexpr int kHelpContext = 1410;

QPushButton* Button(QDialog* form, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), form);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

TLimitColorsForm::TLimitColorsForm(Program& program, QWidget* parent, LimitColorsChoice& choice)
    : QDialog(parent), program_(program), choice_(choice) {
  setObjectName(QStringLiteral("LimitColorsForm"));
  setWindowTitle(QStringLiteral("Limit Colors"));
  auto* limitLab = new QLabel(QStringLiteral("Limit Colors to"), this);
  limitLab->setObjectName(QStringLiteral("LimitLab"));
  ColorLimit = new QSpinBox(this);
  ColorLimit->setObjectName(QStringLiteral("ColorLimit"));
  // The range comes before the value: a spin box starts with 0 to 99 and would cut a limit of 234
  // down to 99.
  ColorLimit->setRange(2, 256);
  ColorLimit->setValue(choice.limit);
  SaveBgndCB = new QCheckBox(QStringLiteral("&Save Background Color"), this);
  SaveBgndCB->setObjectName(QStringLiteral("SaveBgndCB"));
  SaveBgndCB->setChecked(choice.keepBackground);
  DitherCB = new QCheckBox(QStringLiteral("&Dither Image"), this);
  DitherCB->setObjectName(QStringLiteral("DitherCB"));
  DitherCB->setChecked(choice.dither);

  auto* operation = new QGroupBox(QStringLiteral("Operation"), this);
  operation->setObjectName(QStringLiteral("Operation"));
  auto* operationLayout = new QVBoxLayout(operation);
  // The order follows the values of LimitOperation, because OkBtnClick casts the index of the
  // checked button to that type.
  const char* const items[3] = {"Put Colors to Fast Palette", "Use Fast Palette",
                                "Create Fast Palette Only"};
  for (int i = 0; i < 3; ++i) {
    OperationItems[i] = new QRadioButton(QString::fromLatin1(items[i]), operation);
    operationLayout->addWidget(OperationItems[i]);
  }
  // The clamp keeps an operation value outside 0 to 2 from indexing past the three buttons.
  OperationItems[std::clamp(static_cast<int>(choice.operation), 0, 2)]->setChecked(true);

  OkBtn = Button(this, "OkBtn", "&Ok");
  HelpBtn = Button(this, "HelpBtn", "&Help");
  CancelBtn = Button(this, "CancelBtn", "&Cancel");
  OkBtn->setDefault(true);
  // Without a provider of ShowHelp the button is disabled, so its handler cannot call a missing
  // operation.
  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this,
          [this] { program_.units.Call<op::ShowHelp>(kHelpContext); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* limitRow = new QHBoxLayout;
  limitRow->addWidget(limitLab);
  limitRow->addWidget(ColorLimit);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {OkBtn, HelpBtn, CancelBtn}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(limitRow);
  layout->addWidget(SaveBgndCB);
  layout->addWidget(DitherCB);
  layout->addWidget(operation);
  layout->addLayout(buttons);

  // The language section is applied before the size is measured and fixed, since the window cannot
  // grow for longer texts afterwards.
  ApplySection(program_.language, QStringLiteral("[LimitColorsForm]"));
  adjustSize();
  setFixedSize(size());
}

void TLimitColorsForm::OkBtnClick() {
  LimitColorsChoice next;
  next.limit = ColorLimit->value();
  next.keepBackground = SaveBgndCB->isChecked();
  next.dither = DitherCB->isChecked();
  for (int i = 0; i < 3; ++i)
    if (OperationItems[i]->isChecked()) next.operation = static_cast<LimitOperation>(i);

  UDBuffer* const doc = program_.workspace.ActiveBuffer;
  // With no image or an empty one nothing is run, not even the filling of the palette bar, but the
  // options are still stored and the dialog closes.
  if (doc && !doc->Empty()) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool done = LimitColors(program_, *doc, next);
    // Restored before the result is looked at, so the early return does not leave the wait cursor
    // on.
    QApplication::restoreOverrideCursor();
    // A step that could not be recorded was reported; the dialog stays for another try.
    if (!done) return;
  }
  choice_ = next;
  accept();
}

void LimitColors1Click(Program& program, LimitColorsChoice& choice, int32_t& LimitFormLeft,
                       int32_t& LimitFormTop) {
  if (!program.workspace.ActiveBuffer) return;
  TLimitColorsForm form(program, program.mainForm, choice);
  // The constructor has already fixed the size, so the position can be worked out before the form
  // is shown.
  form.move(RememberedOrCentred(program.workspace, LimitFormLeft, LimitFormTop, form.size()));
  form.exec();
  // Read after the dialog has closed, whether by Ok or Cancel; the form is still alive here as a
  // local object.
  LimitFormLeft = form.x();
  LimitFormTop = form.y();
}
