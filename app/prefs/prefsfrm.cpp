/*
 * Builds the frameless preferences window and answers its controls while it is open. The
 * constructor creates the pages, applies the language section, sets up the gamma views and
 * restores page and place from the caller's PrefsPlace. That object is held by reference, must
 * outlive the dialog, and is written back by the destructor. The handlers work on the controls and
 * the remembered place, except those for help and the recent files, which call the unit hub
 * directly.
 */
#include "prefs/prefsfrm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <qdrawutil.h>

#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "document/zoom.h"
#include "filecmds/filecmdsinstall.h"
#include "help/helpinstall.h"
#include "prefs/gammapatterns.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/userfolder.h"
#include "window/screencenter.h"

namespace {

constexpr int kFrame = 3;  // the dialog frame the caption bar sits inside
constexpr QSize kClient{680, 372};
constexpr int kHelpContext = 1510;
// Same order as GammaPatterns and the list of views in the constructor, since one index runs
// through all three.
constexpr uint32_t kPatternMasks[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};

QString GammaText(int hundredths) { return QString::number(hundredths * 0.01, 'f', 2); }

}  // namespace

TPreferences::TPreferences(Program& program, QWidget* owner, PrefsPlace& place)
    : QDialog(owner), units_(program.units), place_(place) {
  setObjectName(QStringLiteral("Preferences"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Preferences"));
  setProperty("HelpContext", kHelpContext);

  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsToolWindow);
  // The +1 steps from the caption's last pixel row to the first free one, where the client area
  // starts.
  const int captionBottom = Cap->Layout().caption.bottom() + 1;
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));
  client->setGeometry(kFrame, captionBottom, kClient.width(), kClient.height());
  setFixedSize(kClient.width() + 2 * kFrame, captionBottom + kClient.height() + kFrame);

  PageControl = new QTabWidget(client);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  PageControl->setUsesScrollButtons(false);  // all nine pages in view
  // The order here gives the tab indexes, and PrefsPlace::page stores such an index. The builders
  // create the page controls, so this loop has to run before the code below that uses them, such
  // as the gamma setup.
  const struct {
    QWidget* (TPreferences::*build)();
    const char* name;
    const char* caption;
  } kPages[] = {{&TPreferences::BuildGeneralPage, "GeneralSheet", "General"},
                {&TPreferences::BuildInterfacePage, "InterfaceSheet", "Interface"},
                {&TPreferences::BuildFilesPage, "FilesSheet", "Files"},
                {&TPreferences::BuildUndoPage, "UndoSheet", "Undo"},
                {&TPreferences::BuildPluginsPage, "PluginsSheet", "Plug-Ins"},
                {&TPreferences::BuildLanguagePage, "LanguageSheet", "Language"},
                {&TPreferences::BuildExtensionsPage, "ExtensionsSheet", "Extensions"},
                {&TPreferences::BuildColorsPage, "ColorsSheet", "Colors"},
                {&TPreferences::BuildGammaPage, "GammaSheet", "Gamma"}};
  for (const auto& page : kPages) {
    QWidget* sheet = (this->*page.build)();
    sheet->setObjectName(QLatin1String(page.name));
    PageControl->addTab(sheet, QString::fromLatin1(page.caption));
  }

  OkBtn = new QPushButton(QStringLiteral("&Ok"), client);
  CancelBtn = new QPushButton(QStringLiteral("&Cancel"), client);
  HelpBtn = new QPushButton(QStringLiteral("&Help"), client);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  OkBtn->setDefault(true);
  // HelpBtnClick calls the hub without asking whether a unit answers, so the button is disabled
  // here when none does.
  HelpBtn->setEnabled(units_.Has<op::ShowHelp>());
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, &TPreferences::HelpBtnClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(PageControl);
  layout->addLayout(buttons);

  // Runs before the caption copies windowTitle(), so a title changed by the language section
  // appears there too.
  ApplySection(program.language, QStringLiteral("[Preferences]"));
  Cap->SetApplicationName(windowTitle());
  const ImageWorkspace& workspace = program.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  // With nine pages a remembered 12 opens page 8 and a negative index opens page 0.
  PageControl->setCurrentIndex(std::clamp(place_.page, 0, PageControl->count() - 1));

  const QList<TBuffer*> views{GammaGrey, GammaRed, GammaGreen, GammaBlue};
  for (int i = 0; i < 4; ++i) {
    GammaPatterns[i].Alloc({kGammaPatternWidth, kGammaPatternHeight});
    DrawGammaPattern(GammaPatterns[i], kPatternMasks[i]);
    // The patterns show their own gamma, whatever the program's display settings are.
    views[i]->UseGlobalICM = false;
    views[i]->ICM = true;
    views[i]->UseGlobalGammaCorr = false;
    views[i]->GammaCorr = true;
    views[i]->SetBuffer(&GammaPatterns[i]);
  }
  // Gives views and labels their first values. A slider later set to the value it already has
  // emits no valueChanged, so this can't be left to the filling of the bars.
  GammaBarChange();

  // size() is already final here because setFixedSize has run.
  move(RememberedOrCentred(program.workspace, place_.left, place_.top, size()));
}

// C++ destroys the members before the QWidget base deletes the child widgets, so GammaPatterns
// goes while the views still exist. In this body the controls are still alive, which FormDestroy
// needs to read the current page.
TPreferences::~TPreferences() {
  FormDestroy();
  // The views must not paint the patterns while they go.
  for (TBuffer* view : {GammaGrey, GammaRed, GammaGreen, GammaBlue}) view->SetBuffer(nullptr);
}

// Runs from the destructor, so page and place are remembered after Cancel as well as after OK.
void TPreferences::FormDestroy() {
  place_.page = PageControl->currentIndex();
  place_.left = x();
  place_.top = y();
}

// A key arrives here only when the focused control has not handled it. Going through click() gives
// the keys the same path as the mouse.
void TPreferences::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      CancelBtn->click();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OkBtn->click();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

// The window has no system frame, so a raised border is drawn in the margin that the client area
// leaves free.
void TPreferences::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}

void TPreferences::HelpBtnClick() { units_.Call<op::ShowHelp>(kHelpContext); }

void TPreferences::BrowseForFile() {
  QFileDialog dialog(this, QString(),
                     place_.paletteDir.isEmpty() ? UserPicturesFolder() : place_.paletteDir,
                     QStringLiteral("Palette files (*.pal)"));
  dialog.setObjectName(QStringLiteral("OpenFileDlg"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("pal"));
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    DefPalEdit->setText(dialog.selectedFiles().first());
  // Stored after Cancel too, so the next browse starts in the folder last visited even if no file
  // was chosen.
  place_.paletteDir = dialog.directory().absolutePath();
}

void TPreferences::BrowseForDir(QLineEdit* edit, const QString& titleKey) {
  const QString start = edit->text().isEmpty() ? UserPicturesFolder() : edit->text();
  const QString folder =
      QFileDialog::getExistingDirectory(this, Translate(titleKey), start, QFileDialog::ShowDirsOnly);
  // Cancelling returns an empty string, which must not wipe the folder already in the edit.
  if (!folder.isEmpty()) edit->setText(folder);
}

void TPreferences::FileListLenChange() {
  units_.Call<op::SetRecentFilesMaximum>(FileListLength->value());
}

// A user-tristate box steps from unticked to grayed to ticked. Grayed means "leave alone" and
// makes sense only for a format that started that way, so for the others a click on an unticked
// box passes straight on to ticked.
void TPreferences::ExtensBoxClickCheck(QListWidgetItem* item) {
  // row() gives -1 for an item outside the list; as size_t that is huge, so the size test below
  // rejects it.
  const auto row = static_cast<size_t>(ExtensBox->row(item));
  if (item->checkState() == Qt::PartiallyChecked && row < ExtStartGrey.size() && !ExtStartGrey[row])
    item->setCheckState(Qt::Checked);
}

void TPreferences::UndoDirEditChange() {
  std::error_code error;
  // The error_code overload reports a missing or empty path without throwing. A field of -1 is the
  // standard's mark for a value that could not be found out, so it also shows as N/A. The division
  // rounds down: 1572864 bytes shows as 1 MB.
  const auto space = std::filesystem::space(UndoDirEdit->text().toStdString(), error);
  SpaceOnDiskNum->setText(error || space.available == static_cast<std::uintmax_t>(-1)
                              ? Translate(QStringLiteral("N/A"))
                              : QString::number(space.available / 1048576) + QStringLiteral(" MB"));
}

void TPreferences::ClrFListBtnClick() { units_.Call<op::ClearRecentFiles>(); }

void TPreferences::RemEntriesBtnClick() { units_.Call<op::RemoveDeadRecentFiles>(); }

void TPreferences::GammaBarChange() {
  const int grey = GreyGammaBar->value();
  const ChannelGammas gammas =
      GammaOfBars(grey, RedGammaBar->value(), GreenGammaBar->value(), BlueGammaBar->value());
  GammaGrey->GammaRed = gammas.red;
  GammaGrey->GammaGreen = gammas.green;
  GammaGrey->GammaBlue = gammas.blue;
  GammaRed->GammaRed = gammas.red;
  GammaGreen->GammaGreen = gammas.green;
  GammaBlue->GammaBlue = gammas.blue;
  GammaGreyLab->setText(GammaText(grey));
  GammaRedLab->setText(GammaText(grey + RedGammaBar->value()));
  GammaGreenLab->setText(GammaText(grey + GreenGammaBar->value()));
  GammaBlueLab->setText(GammaText(grey + BlueGammaBar->value()));
  for (TBuffer* view : {GammaGrey, GammaRed, GammaGreen, GammaBlue}) view->update();
}

// The search for children is recursive, so a control added anywhere on the gamma page follows this
// rule too: enabled only while gamma is on and the defaults are not used.
void TPreferences::GammaCorShow() {
  UseDefaults->setEnabled(UseGamma->isChecked());
  const bool own = UseGamma->isChecked() && !UseDefaults->isChecked();
  for (QWidget* control : gammaSheet_->findChildren<QWidget*>())
    if (control != UseGamma && control != UseDefaults) control->setEnabled(own);
}

// The text comes first, then the size, then the move, because the position depends on the new
// width. The label ends 4 pixels left of the spin: a spin at x 100 and a label 30 wide put it at
// 66.
void TPreferences::FixZoomChanged() {
  ZoomValLab->setText(ZoomLabelAt(ZoomUpDown->value()));
  ZoomValLab->adjustSize();
  ZoomValLab->move(ZoomUpDown->x() - 4 - ZoomValLab->width(),
                   ZoomUpDown->y() + (ZoomUpDown->height() - ZoomValLab->height()) / 2);
}
