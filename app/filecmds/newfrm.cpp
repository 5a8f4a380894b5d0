/*
 * Builds the dialog in code and leaves the size in its two spin boxes. The constructor makes the
 * fields and buttons, wires the buttons to accept, help and reject, lays everything out, applies
 * the language texts and only then fixes the window's size. The caller sets the starting values,
 * runs exec() and reads SizeX and SizeY after an accepted result.
 */
#include "filecmds/newfrm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

constexpr int kHelpContext = 1110;
constexpr int kMaxSide = 16384;

// A null hint leaves the button without a tool tip.
QPushButton* Button(QDialog* form, const char* name, const char* text, const char* hint) {
  auto* button = new QPushButton(QString::fromLatin1(text), form);
  button->setObjectName(QString::fromLatin1(name));
  if (hint) button->setToolTip(QString::fromLatin1(hint));
  return button;
}

}  // namespace

TNewForm::TNewForm(Program& program, QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName(QStringLiteral("NewForm"));
  setWindowTitle(QStringLiteral("New Picture"));
  SizeX = new QSpinBox(this);
  SizeY = new QSpinBox(this);
  SizeX->setObjectName(QStringLiteral("SizeX"));
  SizeY->setObjectName(QStringLiteral("SizeY"));
  SizeX->setToolTip(QStringLiteral("New Width"));
  SizeY->setToolTip(QStringLiteral("New Height"));
  // QSpinBox holds values to this range, those set by the caller included: 0 becomes 1 and 20000
  // becomes 16384.
  for (QSpinBox* field : {SizeX, SizeY}) field->setRange(1, kMaxSide);
  auto* labelX = new QLabel(QStringLiteral("Size &X"), this);
  auto* labelY = new QLabel(QStringLiteral("Size &Y"), this);
  labelX->setBuddy(SizeX);
  labelY->setBuddy(SizeY);

  OkBtn = Button(this, "OkBtn", "&Ok", "Accept New Size");
  HelpBtn = Button(this, "HelpBtn", "&Help", nullptr);
  CancelBtn = Button(this, "CancelBtn", "&Cancel", "Abandon New Size");
  OkBtn->setDefault(true);  // Enter accepts; Esc cancels as in every dialog
  // Without a provider for ShowHelp the button is disabled, so a click cannot make the call below.
  HelpBtn->setEnabled(program.units.Has<op::ShowHelp>());
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpBtn, &QPushButton::clicked, this,
          [&program] { program.units.Call<op::ShowHelp>(kHelpContext); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QGridLayout(this);
  layout->addWidget(labelX, 0, 0);
  layout->addWidget(SizeX, 0, 1);
  layout->addWidget(labelY, 1, 0);
  layout->addWidget(SizeY, 1, 1);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {OkBtn, HelpBtn, CancelBtn}) buttons->addWidget(button);
  layout->addLayout(buttons, 2, 0, 1, 2);

  ApplySection(program.language, QStringLiteral("[NewForm]"));
  // Measured after the texts are set, since their length helps decide the width that the fixed
  // size must hold.
  adjustSize();
  setFixedSize(size());
  SizeX->setFocus();
}
