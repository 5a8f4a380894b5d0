/*
 * Lets the user choose a name, a file type and the options to save with, and returns them as save
 * parameters. Execute prepares the panel for a type and runs the dialog, again if the name and the
 * type disagree. A type change goes through SavePicDlgTypeChange, which enables what the format
 * offers and presets it from the format and the document. The depth button then decides through
 * BPPClick which palette options are open, and ChosenParams reads the controls back, counting a
 * disabled box as off.
 */
#include "dialogs/saveplus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <algorithm>
#include <bit>

#include "dialogs/recentfolders.h"
#include "dialogs/tcodlg.h"
#include "document/p_udbuf.h"
#include "files/filedialogs.h"
#include "files/formatfilter.h"
#include "files/saveasdialog.h"
#include "files/saveparams.h"
#include "help/helpinstall.h"
#include "rasterkit/gfxfiles.h"
#include "saveoptim/saveoptions.h"
#include "saveoptim/saveoptimops.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"

using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;

namespace {

constexpr int kHelpContext = 1140;
constexpr int kDefaultColourLimit = 234;
constexpr int kDefaultQuality = 75;
const QString kFoldersGroup = QStringLiteral("SF Items");

// Beside the colour depths, one under the other.
const TSaveOptions::Layout kOptionsLayout = {
    .limit = {"LimitColsCB", "Limit Colors to", {312, 8, 112, 20}},
    .limitValue = {"LimitCols", "", {424, 6, 60, 22}},
    .dither = {"Dither", "Dither", {312, 32, 170, 20}},
    .transparent = {"Transparent", "Transparent", {312, 54, 170, 20}},
    .interlaced = {"MultiPass", "Interlaced/Progressive", {312, 76, 170, 20}},
    .qualityLabel = {"QualityLab", "Quality", {312, 100, 50, 17}},
    .quality = {"Quality", "", {362, 100, 90, 17}},
    .qualityValue = {"QualityVal", "75", {456, 100, 28, 17}},
};

// Bit n - 1 of the mask stands for depth n, so 8 bits tests bit 7 and 24 bits tests bit 23.
bool Offers(const GFXFile& format, int bits) {
  return ((format.colourMask >> (bits - 1)) & 1) != 0;
}

}  // namespace

TSavePlus::TSavePlus(Program& program, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), program_(program) {
  setObjectName(QStringLiteral("SavePlus"));
  setWindowTitle(QStringLiteral("SavePlus"));
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  QWidget& panel = *Panel1;

  Colors = AddControl<QGroupBox>(panel, "Colors", "", {4, 4, 300, 112});
  Colors->setTitle(QStringLiteral("Colors"));
  TC24RB = AddControl<QRadioButton>(*Colors, "TC24RB", "True Color", {8, 20, 150, 20});
  HC16RB = AddControl<QRadioButton>(*Colors, "HC16RB", "High Color (16 bit)", {8, 42, 150, 20});
  HC15RB = AddControl<QRadioButton>(*Colors, "HC15RB", "High Color (15 bit)", {8, 64, 150, 20});
  B8RB = AddControl<QRadioButton>(*Colors, "B8RB", "256 Colors", {8, 86, 150, 20});
  B4RB = AddControl<QRadioButton>(*Colors, "B4RB", "16 Colors", {162, 20, 130, 20});
  GSRB = AddControl<QRadioButton>(*Colors, "GSRB", "GrayScale", {162, 42, 130, 20});
  MCRB = AddControl<QRadioButton>(*Colors, "MCRB", "Monochrome", {162, 64, 130, 20});
  ADRB = AddControl<QRadioButton>(*Colors, "ADRB", "Adaptive", {162, 86, 130, 20});
  for (QRadioButton* button : DepthButtons()) {
    button->setAutoExclusive(false);  // BPPClick keeps one checked, also among disabled ones
    connect(button, &QRadioButton::clicked, this, [this, button] { BPPClick(button); });
  }

  // The fields below point to the same widgets that Options holds, so OfferFormat and the handlers
  // here act on one set of controls.
  Options = new TSaveOptions(panel, kOptionsLayout);
  LimitColsCB = Options->Limit;
  LimitCols = Options->LimitValue;
  Dither = Options->Dither;
  Transparent = Options->Transparent;
  MultiPass = Options->Interlaced;
  QualityLab = Options->QualityLabel;
  Quality = Options->Quality;
  QualityVal = Options->QualityValue;
  LimitCols->setValue(kDefaultColourLimit);
  // QualityChange is not connected yet, so the number shown at first is the layout's own text.
  Quality->setValue(kDefaultQuality);

  RecFoldersLab = AddControl<QLabel>(panel, "RecFoldersLab", "Folders", {4, 126, 60, 18});
  RecFolders = AddControl<QComboBox>(panel, "RecFolders", "", {68, 122, 200, 24});
  OptimizeBtn = AddControl<QPushButton>(panel, "OptimizeBtn", "Optimize...", {272, 122, 100, 24});
  SetAsDefault = AddControl<QPushButton>(panel, "SetAsDefault", "Set as default", {376, 122, 108, 24});
  Panel1->setFixedSize(488, 150);
  resize(Panel1->size());

  // The clicked signal does not come from setChecked, so code that sets this box has to bring
  // LimitCols up to date itself.
  connect(LimitColsCB, &QCheckBox::clicked, this, &TSavePlus::LimitColsCBClick);
  connect(Quality, &QScrollBar::valueChanged, this, &TSavePlus::QualityChange);
  connect(RecFolders, &QComboBox::activated, this, &TSavePlus::RecFoldersChange);
  connect(SetAsDefault, &QPushButton::clicked, this, &TSavePlus::SetAsDefaultClick);
  connect(OptimizeBtn, &QPushButton::clicked, this, &TSavePlus::OptimizeBtnClick);

  SavePicDlg = new TSaveDialogEx(Panel1);
  SavePicDlg->setObjectName(QStringLiteral("SavePicDlg"));
  SavePicDlg->resize(780, 620);
  SavePicDlg->owner = mainWindow;
  SavePicDlg->helpContext = kHelpContext;
  SavePicDlg->ShowHelp = [&units = program.units](int context) {
    units.Call<op::ShowHelp>(context);
  };
  SavePicDlg->OnTypeChange = [this](int index) { SavePicDlgTypeChange(true, index); };
  SavePicDlg->OnFileOk = [this](bool& accept) { SavePicDlgFileOk(accept); };

  RecFolders->addItems(ReadRecentFolders(kFoldersGroup));
  RecFolders->setCurrentIndex(-1);
}

// Stores the recent folders, which are held only in the combo box during the run.
TSavePlus::~TSavePlus() {
  QStringList folders;
  for (int i = 0; i < RecFolders->count(); ++i) folders << RecFolders->itemText(i);
  WriteRecentFolders(kFoldersGroup, folders);
  delete SavePicDlg;
}

const GFXSaveParams& TSavePlus::DocumentParams() const {
  // Returned by reference, so the defaults have to outlive the call.
  static const GFXSaveParams none;
  return SaveDocument ? SaveDocument->saveParams : none;
}

QList<QRadioButton*> TSavePlus::DepthButtons() const {
  return {TC24RB, HC16RB, HC15RB, B8RB, B4RB, GSRB, MCRB, ADRB};
}

bool TSavePlus::Execute(op::SaveDialogChoice& choice) {
  TSaveDialogEx& dialog = *SavePicDlg;
  QString filterText;
  BuildFormatFilter(filterText, true);
  const QStringList filters = DialogFilters(filterText);
  // Refused before the panel or SaveDocument changes. The list of filters must not be empty for
  // the clamp below either.
  if (filters.isEmpty() || !choice.document || !choice.params) return false;
  SaveDocument = choice.document;
  dialog.setWindowTitle(Translate(QStringLiteral("Save Image")));
  dialog.setNameFilters(filters);
  dialog.setDirectory(choice.folder);
  RecFolders->setCurrentIndex(-1);
  // The button's handler calls this operation, so it is enabled only while something provides it.
  OptimizeBtn->setEnabled(program_.units.Has<op::RunSaveOptimizer>());
  QString typed = choice.fileName;
  int index = choice.filterIndex;
  // Runs once for a matching name and type, and again after each mismatch, with the typed name,
  // its folder and a corrected type put back into the dialog.
  for (;;) {
    index = std::clamp(index, 1, static_cast<int>(filters.size()));
    dialog.selectNameFilter(filters[index - 1]);
    // The order matters: the type change puts the type's extension on proposedName_, and only then
    // does the dialog receive the name. The type has to be selected before that, because
    // SelectDepthButton asks the dialog for it.
    proposedName_ = typed;
    TypeMismatch = false;
    SavePicDlgTypeChange(false, index);
    dialog.SetSelFileName(proposedName_);
    if (dialog.Execute() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString name = dialog.selectedFiles().first();
    index = dialog.GetSelFilterIndex();
    if (!TypeMismatch) {
      choice.fileName = name;  // a name typed without extension has the type's already
      choice.filterIndex = index;
      *choice.params = ChosenParams(index);
      if (GFXFile* format = WritableFormat(index)) {
        // The format object keeps the chosen quality and dithering as well, the quality only where
        // the format has one.
        if (format->quality > 0) format->params.quality = choice.params->quality;
        format->params.dither = choice.params->dither;
      }
      return true;
    }
    const FormatMatch match = FindFormatForFile(name);
    // The name wins over the selected type: if its extension belongs to a format, the next round
    // starts with that type. Otherwise the type stays.
    if (match.format) index = match.filterIndex;
    typed = QFileInfo(name).fileName();
    dialog.setDirectory(QFileInfo(name).absolutePath());
  }
}

// Builds the parameters from the controls as they stand. GrayScale and 256 Colors both give 8 bits
// and differ by the grey flag; Adaptive gives -1.
GFXSaveParams TSavePlus::ChosenParams(int filterIndex) const {
  GFXSaveParams params;
  const std::pair<QRadioButton*, int> depths[] = {{TC24RB, 24}, {HC16RB, 16}, {HC15RB, 15},
                                                  {B8RB, 8},    {B4RB, 4},    {GSRB, 8},
                                                  {MCRB, 1},    {ADRB, -1}};
  for (auto [button, depth] : depths)
    if (button->isChecked()) params.bitsPerPixel = static_cast<int8_t>(depth);
  params.grey = GSRB->isChecked();
  auto on = [](const QCheckBox* box) { return box->isEnabled() && box->isChecked(); };
  // 0 means no limit. A box that is checked but disabled for the chosen depth counts as off, so a
  // leftover check has no effect.
  params.colours = static_cast<int16_t>(on(LimitColsCB) ? LimitCols->value() : 0);
  params.dither = on(Dither) ? 1 : 0;
  params.transparency = on(Transparent);
  params.interlaced = on(MultiPass);
  const GFXFile* format = WritableFormat(filterIndex);
  if (format && format->quality > 0) params.quality = static_cast<uint8_t>(Quality->value());
  return params;
}

// Sets the panel up for a file type. fromDialog tells where the name is: in the dialog when the
// user changed the type, or still in proposedName_ when Execute is preparing a round.
void TSavePlus::SavePicDlgTypeChange(bool fromDialog, int filterIndex) {
  const GFXFile* format = WritableFormat(filterIndex);
  // An index without a writable format leaves the panel as it was.
  if (!format) return;
  // The dialog gives a name typed without extension the type's before it checks whether
  // the file exists, so that it asks before replacing the file really written.
  SavePicDlg->setDefaultSuffix(DefaultExtension(*format).toLower());
  TC24RB->setEnabled(Offers(*format, 24));
  HC16RB->setEnabled(Offers(*format, 16));
  HC15RB->setEnabled(Offers(*format, 15));
  B8RB->setEnabled(Offers(*format, 8));
  B4RB->setEnabled(Offers(*format, 4));
  MCRB->setEnabled(Offers(*format, 1));
  GSRB->setEnabled(format->greyMask != 0);
  // Adaptive needs at least two depths of up to 8 bits to choose from: a mask of 0x89 offers 1, 4
  // and 8 bits and enables it, 0x80 offers only 8 and does not.
  ADRB->setEnabled(std::popcount(format->colourMask & 0xFFu) > 1);
  Options->OfferFormat(format);
  const bool quality = format->quality > 0;
  const GFXSaveParams preset = PreselectedSaveParams(*format, DocumentParams());
  // A preset without a quality falls back to 75.
  if (quality) Quality->setValue(preset.quality > 0 ? preset.quality : kDefaultQuality);
  Dither->setChecked(preset.dither != 0);

  // Comes after the depth buttons are enabled, because it tests GSRB and ADRB for that. It also
  // enables or disables LimitColsCB, which LimitColsCBClick reads below once the check is set.
  SelectDepthButton();
  LimitColsCB->setChecked(preset.colours > 0);
  if (preset.colours > 0) LimitCols->setValue(preset.colours);
  LimitColsCBClick();
  // Checked as the image was saved; the enabled state decides whether it is written.
  Transparent->setChecked(DocumentParams().transparency);
  MultiPass->setChecked(preset.interlaced);

  if (!fromDialog) {
    proposedName_ = WithTypeExtension(proposedName_, filterIndex);
    return;
  }
  const QString typed = SavePicDlg->GetSelFileName();
  // An empty name field stays empty and does not become a bare extension.
  if (!typed.isEmpty()) SavePicDlg->SetSelFileName(WithTypeExtension(typed, filterIndex));
}

// Checks the button for the preset's depth: grey first, then adaptive, then a fixed depth. The
// type comes from the dialog, so it must already be selected there.
void TSavePlus::SelectDepthButton() {
  const GFXFile* format = WritableFormat(SavePicDlg->GetSelFilterIndex());
  const GFXSaveParams preset =
      format ? PreselectedSaveParams(*format, DocumentParams()) : GFXSaveParams{};
  if (preset.grey) {
    BPPClick(GSRB);
    return;
  }
  if (preset.bitsPerPixel == -1 && ADRB->isEnabled()) {
    BPPClick(ADRB);  // the colours chose the depth and still may
    return;
  }
  // 0 stands for the format's highest depth (also for images deeper than 24 bits).
  int depth = preset.bitsPerPixel;
  // A depth of -1 gets this far only when Adaptive is disabled; it is passed on as it is, while 0
  // is looked up as 24.
  if (format && depth <= 0) depth = PreselectedDepth(*format, depth == 0 ? 24 : depth);
  const std::pair<int, QRadioButton*> buttons[] = {{24, TC24RB}, {16, HC16RB}, {15, HC15RB},
                                                   {8, B8RB},    {4, B4RB},    {1, MCRB}};
  for (auto [bits, button] : buttons) {
    if (bits == depth) {
      BPPClick(button);
      return;
    }
  }
  // A format without colour depths of its own: the first enabled of what is left.
  for (QRadioButton* button : {GSRB, ADRB}) {
    if (button->isEnabled()) {
      BPPClick(button);
      return;
    }
  }
}

void TSavePlus::BPPClick(QRadioButton* sender) {
  // Without auto-exclusion a click on the checked button would uncheck it, so the clicked one is
  // set again here. setChecked does not emit clicked, so this does not call itself.
  for (QRadioButton* button : DepthButtons()) button->setChecked(button == sender);
  // Palette depths open all the options below. Monochrome opens dithering and transparency but no
  // colour limit, as its two colours leave nothing to limit.
  const bool palette = B8RB->isChecked() || B4RB->isChecked() || ADRB->isChecked();
  LimitColsCB->setEnabled(palette);
  LimitCols->setEnabled(palette && LimitColsCB->isChecked());
  Dither->setEnabled(palette || MCRB->isChecked());
  Transparent->setEnabled(palette || MCRB->isChecked());
}

void TSavePlus::LimitColsCBClick() {
  // The number is open only when the box is both checked and enabled, the same rule BPPClick
  // applies.
  LimitCols->setEnabled(LimitColsCB->isChecked() && LimitColsCB->isEnabled());
  Dither->setEnabled(B8RB->isChecked() || B4RB->isChecked() || GSRB->isChecked() ||
                     MCRB->isChecked() || LimitColsCB->isEnabled());
}

void TSavePlus::QualityChange(int position) {
  Options->ShowQuality(position);
  // Keeps the number's right edge level with LimitCols. That box spans 424 to 483, so a label 28
  // wide lands at 483 - 28 + 1 = 456, its place in the layout.
  const int right = LimitCols->geometry().right();
  QualityVal->move(right - QualityVal->width() + 1, QualityVal->y());
}

// Only records a mismatch and lets the dialog close; Execute reads the flag and opens it again.
// With no file selected, an empty name is compared.
void TSavePlus::SavePicDlgFileOk(bool& accept) {
  TypeMismatch =
      ::TypeMismatch(SavePicDlg->selectedFiles().value(0), SavePicDlg->GetSelFilterIndex());
  accept = true;
}

void TSavePlus::OptimizeBtnClick() {
  op::SaveOptimChoice choice;
  // When the optimizer returns false, the panel keeps its settings.
  if (!program_.units.Call<op::RunSaveOptimizer>(SavePicDlg, choice)) return;
  // The optimizer counts types from 0 and the dialog from 1. The type is set before the other
  // controls because a type change presets them again.
  SavePicDlg->SetSelFilterIndex(choice.typeIndex + 1);
  LimitColsCB->setChecked(choice.limitColours);
  LimitCols->setValue(choice.colourLimit);
  // Grey has the code -8 to tell it from 256 colours, which is 8. A code not listed here leaves
  // the depth as it is.
  const std::pair<int, QRadioButton*> buttons[] = {{1, MCRB},    {4, B4RB},    {8, B8RB},
                                                   {15, HC15RB}, {16, HC16RB}, {24, TC24RB},
                                                   {-8, GSRB},   {-1, ADRB}};
  // Runs after LimitColsCB is set, because BPPClick reads that check to enable LimitCols.
  for (auto [code, button] : buttons)
    if (code == choice.depthCode) BPPClick(button);
  Dither->setChecked(choice.dither);
  Transparent->setChecked(choice.transparency);
  MultiPass->setChecked(choice.interlaced);
  if (Quality->isEnabled()) Quality->setValue(choice.quality);
}

void TSavePlus::RecFoldersChange(int index) {
  if (index >= 0) SavePicDlg->SetSelFolder(RecFolders->itemText(index));
}

void TSavePlus::SetAsDefaultClick() {
  const GFXFile* chosen = WritableFormat(SavePicDlg->GetSelFilterIndex());
  // Counts from 0 through the full list of formats, as the open dialog's panel does for the same
  // setting, and not through this dialog's types. Without a writable format nothing matches and
  // the setting stays.
  int position = 0;
  for (const GFXFile* format = GFXFile::Formats(); format; format = format->next, ++position) {
    if (format == chosen) {
      program_.settings.DefFileExt = position;
      return;
    }
  }
}

void TSavePlus::AddRecentFolder(const QString& path) { ::AddRecentFolder(*RecFolders, path); }
