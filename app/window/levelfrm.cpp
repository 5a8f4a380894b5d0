/*
 * Builds a small frameless modal dialog with its own caption bar, a text and two buttons, and
 * writes the answer into the program's settings. AskLevel creates the form and blocks in exec(). A
 * button's click first stores the level, 0 or 1, and then calls accept(), which ends that exec().
 */
#include "window/levelfrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include "comps/marscap.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "window/screencenter.h"

namespace {

constexpr int kFrame = 3;  // the dialog frame the caption bar sits inside
constexpr int kInfoWidth = 300;

QPushButton* AddButton(QDialog& form, QHBoxLayout& row, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), &form);
  button->setObjectName(QLatin1String(name));
  row.addWidget(button);
  return button;
}

}  // namespace

TAskLevelForm::TAskLevelForm(Program& program) : settings_(program.settings) {
  setObjectName(QStringLiteral("AskLevelForm"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setWindowTitle(QStringLiteral("User level"));

  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsToolWindow);
  Cap->SetBorderIcons(0);
  // The start asks before it has read the desktop's caption colours; the bar keeps its
  // own colours until then.
  const ImageWorkspace& workspace = program.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);

  Info = new QLabel(this);
  Info->setObjectName(QStringLiteral("Info"));
  Info->setWordWrap(true);
  Info->setFixedWidth(kInfoWidth);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  NoviceBtn = AddButton(*this, *buttons, "NoviceBtn", "Novice");
  ExpertBtn = AddButton(*this, *buttons, "ExpertBtn", "Expert");
  // Enter alone answers Expert, and the focus set at the end of the constructor agrees with it.
  ExpertBtn->setDefault(true);
  buttons->addStretch();
  connect(NoviceBtn, &QPushButton::clicked, this, [this] {
    NoviceBtnClick();
    accept();
  });
  connect(ExpertBtn, &QPushButton::clicked, this, [this] {
    ExpertBtnClick();
    accept();
  });

  auto* layout = new QVBoxLayout(this);
  // bottom() is the last row inside the caption, so with bottom() at 22 the contents start at 23 +
  // 8 = 31.
  const int captionBottom = Cap->Layout().caption.bottom() + 1;
  layout->setContentsMargins(kFrame + 8, captionBottom + 8, kFrame + 8, kFrame + 8);
  layout->addWidget(Info);
  layout->addLayout(buttons);

  // The texts must be in place before adjustSize(), because the wrapped label's height depends on
  // them; the size must be final before the form is centred.
  ApplySection(program.language, QStringLiteral("[AskLevelForm]"));
  Cap->SetApplicationName(windowTitle());
  adjustSize();
  setFixedSize(size());
  CenterOnScreen(*this);
  ExpertBtn->setFocus();
}

void TAskLevelForm::NoviceBtnClick() { settings_.Level = 0; }

void TAskLevelForm::ExpertBtnClick() { settings_.Level = 1; }

// Without a window manager's frame the form draws its own edge, a raised panel around the whole
// rect.
void TAskLevelForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}

// exec() deletes the form on return because of WA_DeleteOnClose, so it has to come from new and
// must not be touched afterwards.
void AskLevel(Program& program) { (new TAskLevelForm(program))->exec(); }
