/*
 * Writes one image to temporary files under several sets of save settings and shows what each file
 * gives back. One group of controls serves the panes: PageChange stores the controls into memory_
 * for the pane being left, then loads those of the pane entered, while panes_ holds the preview
 * image, file and state. A pane goes from idle through saving to previewed, and a changed setting
 * drops it back to idle, so one button serves as preview, cancel and accept. During RunPreview the
 * library's progress hooks reach the form through saving_ and pump events, so handlers can run in
 * the middle of a save; running_ tells them so. Zoom and offset are shared by the panes and take
 * effect in Layout.
 */
#include "saveoptim/saveoptimfrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <algorithm>
#include <chrono>
#include <new>
#include <qdrawutil.h>

#include "comps/dsprogrs.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "files/formatfilter.h"
#include "files/loadimage.h"
#include "files/saveimage.h"
#include "help/helpinstall.h"
#include "rasterkit/gfxfiles.h"
#include "saveoptim/optimpresets.h"
#include "saveoptim/optimzoom.h"
#include "saveoptim/saveoptions.h"
#include "shell/cursors.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/screencenter.h"

using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;

// The progress hooks carry no argument that could name a form, so the static callbacks find theirs
// here. It is null except while RunPreview saves and loads.
TSaveOptimForm* TSaveOptimForm::saving_ = nullptr;

namespace {

constexpr int kHelpContext = 1145;
constexpr int kFrame = 3;  // the dialog frame the caption bar sits inside
constexpr int kMargin = 4;
constexpr int kBoxGap = 4;  // between the panes' boxes
// A pane takes its own width, 2 for the frame's two sides and the gap after it. The last gap
// serves as the right margin, which works because kBoxGap and kMargin are both 4.
constexpr int kClientWidth = kMargin + kOptimPanes * (kPaneWidth4 + 2 + kBoxGap);
constexpr int kPanStep = 16;
constexpr int kStepInterval = 100;  // ms between two progress updates

// Below the type and depth lists, two to a row.
const TSaveOptions::Layout kOptionsLayout = {
    .limit = {"LimitCB", "&Limit to", {8, 40, 80, 20}},
    .limitValue = {"LimitED", "", {90, 38, 64, 24}},
    .dither = {"DitherCB", "&Dither", {166, 40, 160, 20}},
    .transparent = {"TranspCB", "&Transparent", {8, 64, 150, 20}},
    .interlaced = {"InterlCB", "&Interlaced/Progressive", {166, 64, 170, 20}},
    .qualityLabel = {"QLabel", "Quality", {8, 92, 52, 17}},
    .quality = {"QScbar", "", {62, 92, 230, 17}},
    .qualityValue = {"QValue", "", {296, 92, 30, 17}},
};

QString SizeText(int64_t size) {
  return Translate(QStringLiteral("SOSize")) + QStringLiteral(": ") + QString::number(size);
}

QString DepthText(const char* key) {
  const QString text = Translate(QLatin1String(key));
  return text.isEmpty() ? QLatin1String(key) : text;  // before a language is loaded
}

// The steady clock never runs backwards, so a change of the system time cannot hold up the
// progress updates.
qint64 Ticks() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The optimizer's progress display in the library's hooks for as long as a preview is
// written and read back; the program's own hooks afterwards.
class OptimProgressHooks {
 public:
  // The member initialisers read the current hooks before the body replaces them; after
  // SetProgFunc they could no longer be recovered.
  OptimProgressHooks() : start_(GFXFile::PrStart), step_(GFXFile::PrStep), end_(GFXFile::PrEnd) {
    GFXFile::SetProgFunc(TSaveOptimForm::OptimProgressStart, TSaveOptimForm::OptimProgressStep,
                         TSaveOptimForm::OptimProgressEnd);
  }
  // Restoring in the destructor covers an exception thrown out of the save or load as well as the
  // normal end of the scope.
  ~OptimProgressHooks() { GFXFile::SetProgFunc(start_, step_, end_); }
  OptimProgressHooks(const OptimProgressHooks&) = delete;
  OptimProgressHooks& operator=(const OptimProgressHooks&) = delete;

 private:
  GFXFile::StartFunc start_;
  GFXFile::StepFunc step_;
  GFXFile::EndFunc end_;
};

}  // namespace

// The order matters: the Type list must be filled before the remembered panes are checked against
// its count, and the panes must be valid before PageChange(0) loads the first one into the
// controls.
TSaveOptimForm::TSaveOptimForm(Program& program, QWidget* parent, UDBuffer& image,
                               SaveOptimMemory& memory)
    : QDialog(parent), program_(program), image_(image), memory_(memory) {
  setObjectName(QStringLiteral("SaveOptimForm"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Save Optimizer"));
  setProperty("HelpContext", kHelpContext);
  BuildControls();
  ApplySection(program.language, QStringLiteral("[SaveOptimForm]"));
  Cap->SetApplicationName(windowTitle());
  const ImageWorkspace& workspace = program.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  ProgressBar->hide();
  move(RememberedOrCentred(program.workspace, memory_.position.x(), memory_.position.y(), size()));

  // WritableFormat counts from 1 and the list from 0, so format 1 becomes entry 0; TypeFormat adds
  // the 1 back. The first null ends the list.
  for (int i = 1; const GFXFile* format = WritableFormat(i); ++i)
    Type->addItem(QString::fromStdString(format->name));
  // The filter index counts from 1 as well: 3 becomes entry 2. An index of 0 would give -1 and is
  // raised to the first entry.
  jpegIndex_ = std::max(0, FindFormatForFile(QStringLiteral("x.jpg")).filterIndex - 1);

  try {
    // The previews get the image's full size once, here; zooming only changes how large they are
    // drawn.
    for (PaneView& pane : panes_) {
      pane.image.Alloc(Pair<int>(image_.Width(), image_.Height()));
      pane.image.Box(pane.image.Bounds(), 0);
    }
  } catch (const std::bad_alloc&) {
    // An allocation can fail after earlier panes succeeded, so all are freed. RunPreview refuses a
    // pane whose image is empty.
    for (PaneView& pane : panes_) pane.image.Free();
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    // The dialog's event loop has not started yet, so closing now would have no effect on a later
    // exec(). The queued click is delivered once the loop runs.
    QMetaObject::invokeMethod(CancelBtn, &QPushButton::click, Qt::QueuedConnection);
  }
  for (int i = 0; i < kOptimPanes; ++i) {
    // The preview widget gets the address of the buffer inside panes_, a member array, so the
    // address stays the same as long as the form lives.
    PreviewBuf[i]->SetBuffer(&panes_[i].image);
    OptimPane& settings = memory_.panes[i];
    // An index outside the list marks a pane without usable settings, and it gets its defaults.
    if (settings.typeIndex < 0 || settings.typeIndex >= Type->count())
      settings = DefaultPane(i, jpegIndex_);
  }

  // current_ is still -1, so this only loads pane 0; nothing is stored over the remembered
  // settings.
  PageChange(0);
  RefreshPresetList();
  // Set directly and not through SetZoom, which would return without a layout if the zoom equalled
  // the initial 100, and would otherwise shift the offset.
  zoom_ =
      ShownZoom(InitialOptimZoom(image_.Width(), image_.Height()), image_.Width(), image_.Height());
  Layout();
}

TSaveOptimForm::~TSaveOptimForm() = default;

// Creates the controls first and connects them last, so that filling in tabs and ranges here runs
// no handler before the other controls exist.
void TSaveOptimForm::BuildControls() {
  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsDialog);
  Cap->SetBorderIcons(biSystemMenu);
  const int captionBottom = Cap->Layout().caption.bottom() + 1;
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Client"));

  for (int i = 0; i < kOptimPanes; ++i) {
    SBox[i] = AddControl<QFrame>(*client, "", "", {});
    SBox[i]->setObjectName(QStringLiteral("SBox%1").arg(i + 1));
    SBox[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The preview is a child of this view and is moved about inside it; the view clips whatever
    // part lies outside the pane. Position 1,1 leaves room for the frame line.
    auto* view = AddControl<QWidget>(*SBox[i], "", "", {1, 1, kPaneWidth4, kPaneHeight});
    view->setBackgroundRole(QPalette::Dark);
    view->setAutoFillBackground(true);
    PreviewBuf[i] = AddControl<TBuffer>(*view, "", "", {});
    PreviewBuf[i]->setObjectName(QStringLiteral("PreviewBuf%1").arg(i + 1));
    PreviewBuf[i]->setCursor(ProgramCursor(crOpenHand));
    PreviewBuf[i]->installEventFilter(this);
  }

  const int tabTop = kMargin + kPaneHeight + 2 + 8;
  TabControl = AddControl<QTabBar>(*client, "TabControl", "", {kMargin, tabTop, 120, 24});
  TabControl->setDrawBase(false);
  for (int i = 1; i <= kOptimPanes; ++i) TabControl->addTab(QStringLiteral("&%1").arg(i));
  TabControl->setGeometry(kMargin, tabTop, TabControl->sizeHint().width(),
                          TabControl->sizeHint().height());
  // QRect::bottom() is the last row inside the rectangle, so one more is the first row below the
  // tabs.
  const int pageTop = TabControl->geometry().bottom() + 1;
  TabPage = AddControl<QFrame>(*client, "TabPage", "", {kMargin, pageTop, 470, 120});
  static_cast<QFrame*>(TabPage)->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
  QWidget& page = *TabPage;
  Type = AddControl<QComboBox>(page, "Type", "", {8, 8, 150, 24});
  CDepth = AddControl<QComboBox>(page, "CDepth", "", {166, 8, 160, 24});
  Options = new TSaveOptions(page, kOptionsLayout);
  // These pointers are shortcuts to the controls that Options created; the rest of the form uses
  // them directly.
  LimitCB = Options->Limit;
  LimitED = Options->LimitValue;
  DitherCB = Options->Dither;
  TranspCB = Options->Transparent;
  InterlCB = Options->Interlaced;
  QualityLabel = Options->QualityLabel;
  QScbar = Options->Quality;
  QValue = Options->QualityValue;
  PrevBtn = AddControl<QPushButton>(page, "PrevBtn", "&Preview", {346, 8, 112, 26});
  SizeValue = AddControl<QLabel>(page, "SizeValue", "", {346, 42, 120, 18});

  const int right = kClientWidth - kMargin;
  const int presetLeft = TabPage->geometry().right() + 12;
  const int presetWidth = right - presetLeft;
  Config4Combo = AddControl<QComboBox>(*client, "Config4Combo", "", {presetLeft, tabTop, presetWidth, 24});
  Config4Combo->setEditable(true);
  Config4Combo->setInsertPolicy(QComboBox::NoInsert);
  // Three buttons share the width with two gaps of 4. A width of 308 gives 100 for each, at
  // offsets 0, 104 and 208.
  const int presetButton = (presetWidth - 8) / 3;
  Add4Btn =
      AddControl<QPushButton>(*client, "Add4Btn", "&Save", {presetLeft, tabTop + 30, presetButton, 24});
  Del4Btn = AddControl<QPushButton>(*client, "Del4Btn", "D&elete",
                             {presetLeft + presetButton + 4, tabTop + 30, presetButton, 24});
  Ret4Btn = AddControl<QPushButton>(*client, "Ret4Btn", "&Recall",
                             {presetLeft + 2 * (presetButton + 4), tabTop + 30, presetButton, 24});
  // With a height of 26, a top at bottom() - 25 puts the buttons' last row level with the page's
  // last row.
  const int buttonsTop = TabPage->geometry().bottom() - 25;
  ExpandBtn = AddControl<QPushButton>(*client, "ExpandBtn", "<<", {presetLeft, buttonsTop, 36, 26});
  CancelBtn = AddControl<QPushButton>(*client, "CancelBtn", "&Cancel", {right - 80, buttonsTop, 80, 26});
  HelpBtn = AddControl<QPushButton>(*client, "HelpBtn", "&Help", {right - 166, buttonsTop, 80, 26});

  const int progressTop = TabPage->geometry().bottom() + 8;
  ProgPanel = AddControl<QFrame>(*client, "ProgPanel", "", {kMargin, progressTop, right - kMargin, 22});
  ProgPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  ProgressBar = AddControl<TDSProgress>(*ProgPanel, "ProgressBar", "", {3, 3, 100, 16});
  ProgressBar->SetMax(100);
  ZoomLab = AddControl<QLabel>(*ProgPanel, "ZoomLab", "", {0, 3, 100, 16});

  client->setGeometry(kFrame, captionBottom, kClientWidth, progressTop + 22 + kMargin);
  setFixedSize(kClientWidth + 2 * kFrame, captionBottom + client->height() + kFrame);

  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  // QTabBar reports -1 when it has no current tab, which names no pane.
  connect(TabControl, &QTabBar::currentChanged, this, [this](int tab) {
    if (tab >= 0) PageChange(tab);
  });
  // activated comes only from a choice by the user, so LoadPane, which sets the index in code, has
  // to call TypeComboChange itself.
  connect(Type, &QComboBox::activated, this, [this] { TypeComboChange(); });
  // Unlike activated, this signal also fires for changes made in code, which is why
  // TypeComboChange blocks it while refilling the list.
  connect(CDepth, &QComboBox::currentIndexChanged, this, [this] { SetDitherAndLimitCols(); });
  connect(LimitCB, &QCheckBox::toggled, this, [this] { SetDitherAndLimitCols(); });
  connect(LimitED, &QSpinBox::valueChanged, this, [this] { ParamChange(); });
  for (QCheckBox* box : {DitherCB, TranspCB, InterlCB})
    connect(box, &QCheckBox::toggled, this, [this] { ParamChange(); });
  connect(QScbar, &QScrollBar::valueChanged, this, &TSaveOptimForm::QualityChange);
  connect(PrevBtn, &QPushButton::clicked, this, [this] { PreviewBtnClick(); });
  connect(Add4Btn, &QPushButton::clicked, this, [this] { Add4BtnClick(); });
  connect(Del4Btn, &QPushButton::clicked, this, [this] { Del4BtnClick(); });
  connect(Ret4Btn, &QPushButton::clicked, this, [this] { Ret4BtnClick(); });
  connect(Config4Combo->lineEdit(), &QLineEdit::textEdited, this,
          &TSaveOptimForm::Config4ComboChange);
  connect(ExpandBtn, &QPushButton::clicked, this, [this] { ExpandBtnClick(); });
  connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Keys reach the form before the control that has the focus.
  for (QWidget* control : client->findChildren<QWidget*>())
    if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
}

const GFXFile* TSaveOptimForm::TypeFormat(int typeIndex) const {
  return typeIndex >= 0 ? WritableFormat(typeIndex + 1) : nullptr;
}

// Works from the stored index and not from the depth list, so it also serves panes whose settings
// the controls do not show at the moment. Without a format the code is 24.
int TSaveOptimForm::PaneDepthCode(const OptimPane& settings) const {
  const GFXFile* format = TypeFormat(settings.typeIndex);
  return format ? DepthCodeAt(*format, settings.depthIndex) : 24;
}

// Reads the code attached to the selected entry, so it describes the pane now in the controls and
// no other; an empty selection counts as 24.
int TSaveOptimForm::SelectedDepthCode() const {
  return CDepth->currentIndex() >= 0 ? CDepth->currentData().toInt() : 24;
}

// Copies the controls as they stand, so it must run while they still show this pane. An empty
// depth list reports -1, which is stored as 0.
void TSaveOptimForm::StorePane(int pane) {
  OptimPane& settings = memory_.panes[pane];
  settings.typeIndex = Type->currentIndex();
  settings.depthIndex = std::max(0, CDepth->currentIndex());
  settings.limitOn = LimitCB->isChecked();
  settings.limit = LimitED->value();
  settings.dither = DitherCB->isChecked();
  settings.transparency = TranspCB->isChecked();
  settings.interlaced = InterlCB->isChecked();
  settings.quality = QScbar->value();
}

// TypeComboChange refills the depth list and resets the options to the image's own, so the pane's
// stored values must be set after it or they would be lost.
void TSaveOptimForm::LoadPane(int pane) {
  const OptimPane& settings = memory_.panes[pane];
  // The setters below emit change signals; with this flag ParamChange ignores them, and a finished
  // preview survives a mere visit to its pane.
  loading_ = true;
  Type->setCurrentIndex(settings.typeIndex);
  TypeComboChange();
  CDepth->setCurrentIndex(std::clamp(settings.depthIndex, 0, CDepth->count() - 1));
  LimitCB->setChecked(settings.limitOn);
  LimitED->setValue(settings.limit);
  DitherCB->setChecked(settings.dither);
  TranspCB->setChecked(settings.transparency);
  InterlCB->setChecked(settings.interlaced);
  QScbar->setValue(settings.quality);
  // setValue emits nothing when the value is unchanged, so the shown quality is refreshed
  // explicitly.
  QualityChange(QScbar->value());
  SetDitherAndLimitCols();
  loading_ = false;
}

// Storing comes before the early return, so PageChange(current_) just saves the controls;
// Add4BtnClick and FormClose rely on that. With current_ at -1 nothing is stored, which
// Ret4BtnClick uses to load fresh settings.
void TSaveOptimForm::PageChange(int tab) {
  if (current_ >= 0) StorePane(current_);
  if (tab == current_ || tab < 0 || tab >= VisiblePanes()) return;
  current_ = tab;
  {
    // An unblocked currentChanged would re-enter PageChange with current_ already moved on, and
    // the old pane's controls would be stored over the new pane's settings.
    const QSignalBlocker blocker(TabControl);
    TabControl->setCurrentIndex(tab);
  }
  LoadPane(tab);
  ShowPaneState();
  // The tabs stay usable during a preview, so a pane entered meanwhile must keep its controls
  // disabled.
  EnableControls(running_ < 0);
}

void TSaveOptimForm::ShowPaneState() {
  const PaneView& pane = panes_[current_];
  switch (pane.state) {
    case kIdle:
      PrevBtn->setText(Translate(QStringLiteral("SOPreview")));
      SizeValue->clear();
      break;
    case kSaving:
      PrevBtn->setText(Translate(QStringLiteral("SOCancel")));
      SizeValue->clear();
      break;
    case kPreviewed:
      PrevBtn->setText(Translate(QStringLiteral("SOAccept")));
      SizeValue->setText(SizeText(pane.fileSize));
      break;
  }
}

void TSaveOptimForm::TypeComboChange() {
  const GFXFile* format = TypeFormat(Type->currentIndex());
  if (!format) return;
  {
    // Clearing and adding would each signal a new current index and run SetDitherAndLimitCols on a
    // half-filled list; it is called once at the end instead.
    const QSignalBlocker blocker(CDepth);
    CDepth->clear();
    for (const DepthEntry& entry : OfferedDepths(*format))
      CDepth->addItem(DepthText(entry.key), entry.code);
    CDepth->setCurrentIndex(0);
  }
  // A newly chosen type starts from the image's own save parameters. With colours at 0 the limit
  // is switched off and the number in its field stays as it was.
  const GFXSaveParams& document = image_.saveParams;
  LimitCB->setChecked(document.colours > 0);
  if (document.colours > 0) LimitED->setValue(document.colours);
  TranspCB->setChecked(document.transparency);
  InterlCB->setChecked(document.interlaced);
  SetDitherAndLimitCols();
}

void TSaveOptimForm::EnableControls(bool enable) {
  for (QWidget* control : std::initializer_list<QWidget*>{
           Type, CDepth, LimitCB, LimitED, DitherCB, TranspCB, InterlCB, QualityLabel, QScbar,
           QValue, Config4Combo, Add4Btn, Del4Btn, Ret4Btn, ExpandBtn, CancelBtn})
    control->setEnabled(enable);
  HelpBtn->setEnabled(enable && program_.units.Has<op::ShowHelp>());
  // Only the pane being written can be stopped; no second preview starts meanwhile.
  PrevBtn->setEnabled(enable || running_ == current_);
  if (!enable) return;
  // This follows the loop that enabled the controls, because it narrows that down to the options
  // the chosen type has; reversed, the loop would undo it.
  Options->OfferFormat(TypeFormat(Type->currentIndex()));
  LimitED->setEnabled(LimitCB->isChecked());
  const int code = SelectedDepthCode();
  // Dithering is offered for these depths or under a colour limit: code 4 allows it whether or not
  // the limit is ticked, while a depth outside the group needs the limit.
  DitherCB->setEnabled(code == 1 || code == 4 || code == 8 || code == kDepthGrey ||
                       code == kDepthAdaptive || LimitCB->isChecked());
}

void TSaveOptimForm::SetDitherAndLimitCols() {
  EnableControls(running_ < 0);
  ParamChange();
}

// Only a finished preview is dropped. Its picture and file stay until the next preview or the
// closing, but the button no longer accepts them.
void TSaveOptimForm::ParamChange() {
  if (loading_ || current_ < 0 || panes_[current_].state != kPreviewed) return;
  panes_[current_].state = kIdle;
  ShowPaneState();
}

void TSaveOptimForm::QualityChange(int position) {
  Options->ShowQuality(position);
  ParamChange();
}

// Can be entered from within RunPreview, through the events pumped by OptimProgressStep, so a
// click during a save must do no more than raise the flag.
void TSaveOptimForm::PreviewBtnClick() {
  if (current_ < 0) return;
  switch (panes_[current_].state) {
    case kPreviewed:
      // Must be set before done(), because FormClose reads it to pick the settings to return.
      acceptedPane_ = current_;
      done(QDialog::Accepted);
      break;
    case kSaving:
      if (running_ == current_) stopRequested_ = true;
      break;
    case kIdle:
      // While another pane is being written, a click on an idle pane starts nothing; saving_,
      // running_ and the stop flag serve one preview at a time.
      if (running_ < 0) RunPreview(current_);
      break;
  }
}

// The index must be the current pane, since StorePane and SelectedDepthCode both read the
// controls. The result is either a previewed pane with its file size or an idle one with size 0.
void TSaveOptimForm::RunPreview(int index) {
  StorePane(index);
  PaneView& pane = panes_[index];
  const OptimPane& settings = memory_.panes[index];
  const GFXFile* format = TypeFormat(settings.typeIndex);
  if (!format || pane.image.Empty() || !tempDir_.isValid()) return;
  // The new file may have another extension after a change of type, so the old one would not
  // simply be overwritten.
  if (!pane.tempFile.isEmpty()) QFile::remove(pane.tempFile);
  // The pane's index begins the name, which keeps the panes' files apart in the shared folder.
  pane.tempFile =
      tempDir_.filePath(QString::number(index) + QString::fromStdString(format->FirstExtension()));
  const int code = SelectedDepthCode();
  const GFXSaveParams params = PaneSaveParams(code, settings);

  // Set before any event can be pumped: done() refuses to close and EnableControls leaves only
  // this pane's button active on the strength of running_.
  running_ = index;
  stopRequested_ = false;
  pane.state = kSaving;
  ShowPaneState();
  EnableControls(false);
  bool shown = false;
  {
    // The scope ends before the state is updated below, so the program's own hooks are back by the
    // time the pane is shown as finished.
    const OptimProgressHooks hooks;
    saving_ = this;
    if (SaveImageFile(program_, pane.tempFile, image_, &params, true) == kImageSaved) {
      // The file is read back if it has fewer than 24 bits per pixel or its format has a quality
      // setting. An 8-bit save is therefore loaded again, while a 24-bit save in a format with
      // quality 0 is shown by copying the source image.
      if (params.bitsPerPixel < 24 || format->quality > 0) {
        shown = LoadImageFile(program_, &pane.image, pane.tempFile, 0, true) == kImageLoaded;
      } else {
        pane.image.Copy(image_, Pair<int>(pane.image.left, pane.image.top), 0xFFFFFFFF);
        shown = true;
      }
    }
    saving_ = nullptr;
  }
  pane.state = shown ? kPreviewed : kIdle;
  pane.fileSize = shown ? QFileInfo(pane.tempFile).size() : 0;
  running_ = -1;
  // The user may have moved to another pane during the save, so the picture is refreshed by index,
  // while the two calls below update whichever pane is current now.
  PreviewBuf[index]->update();
  ShowPaneState();
  EnableControls(true);
}

void TSaveOptimForm::OptimProgressStart() {
  if (!saving_) return;
  TSaveOptimForm& form = *saving_;
  form.ProgressBar->SetPosition(0);
  // Stretches the bar to 6 pixels short of the zoom label, whose position changes with its text. A
  // bar at 3 and a label at 600 give a width of 591.
  form.ProgressBar->resize(std::max(0, form.ZoomLab->x() - form.ProgressBar->x() - 6),
                           form.ProgressBar->height());
  form.ProgressBar->show();
  form.lastStepTick_ = 0;
}

// Updates at most once per interval: steps at 5000, 5040 and 5100 ms move the bar at the first and
// third. Pumping events here is what lets a click on the cancel button arrive at all.
bool TSaveOptimForm::OptimProgressStep(int percent) {
  if (!saving_) return true;
  const qint64 now = Ticks();
  if (now - saving_->lastStepTick_ >= kStepInterval) {
    saving_->lastStepTick_ = now;
    saving_->ProgressBar->SetPosition(percent);
    QCoreApplication::processEvents();
  }
  // Checked on every step, including those that skip the update; false asks the library to stop.
  return !saving_->stopRequested_;
}

void TSaveOptimForm::OptimProgressEnd() {
  if (saving_) saving_->ProgressBar->hide();
}

// Stores the controls first, so the preset includes edits not yet in memory_. It records each type
// by name and the depth by code, not by list position, so Ret4BtnClick can look both up again.
void TSaveOptimForm::Add4BtnClick() {
  const QString name = Config4Combo->currentText();
  if (!name.isEmpty()) {
    PageChange(current_);
    std::array<QString, kOptimPanes> values;
    for (int i = 0; i < kOptimPanes; ++i) {
      const OptimPane& settings = memory_.panes[i];
      values[i] =
          FormatPresetPane({Type->itemText(settings.typeIndex), PaneDepthCode(settings), settings});
    }
    WritePreset(*OpenUserSettings(), name, values);
    RefreshPresetList();
    Config4Combo->setEditText(name);
  }
  // Without focus in an edit field, FormKeyDown takes the arrow keys for panning again.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TSaveOptimForm::Del4BtnClick() {
  const QString name = Config4Combo->currentText();
  const auto store = OpenUserSettings();
  if (!name.isEmpty() && PresetExists(*store, name)) {
    DeletePreset(*store, name);
    RefreshPresetList();
    // RefreshPresetList keeps the typed text, so the deleted name has to be cleared after it.
    Config4Combo->setEditText(QString());
  }
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

// Takes the preset pane by pane: one that cannot be parsed or whose type is not in the list keeps
// its present settings and preview.
void TSaveOptimForm::Ret4BtnClick() {
  const QString name = Config4Combo->currentText();
  const auto store = OpenUserSettings();
  if (!name.isEmpty() && PresetExists(*store, name)) {
    const auto values = ReadPreset(*store, name);
    for (int i = 0; i < kOptimPanes; ++i) {
      const std::optional<PresetPane> pane = values[i] ? ParsePresetPane(*values[i]) : std::nullopt;
      const int typeIndex = pane ? Type->findText(pane->typeName) : -1;
      const GFXFile* format = TypeFormat(typeIndex);
      if (!format) continue;  // damaged, or a type this program cannot write
      OptimPane settings = pane->settings;
      // The parsed settings carry no usable list positions; both are looked up in the lists of
      // this run.
      settings.typeIndex = typeIndex;
      settings.depthIndex = DepthIndexOf(*format, pane->depthCode);
      memory_.panes[i] = settings;
      panes_[i].state = kIdle;
    }
    // The recalled settings replace what the controls show.
    current_ = -1;
    PageChange(0);
  }
  if (QWidget* focused = focusWidget()) focused->clearFocus();
}

void TSaveOptimForm::Config4ComboChange(const QString& typed) {
  QLineEdit& edit = *Config4Combo->lineEdit();
  int caret = edit.cursorPosition();
  // setText puts the cursor at the end of the line, so the caret is carried through the tidying
  // and set again. No loop arises, since textEdited is not emitted for setText.
  const QString name = TidyPresetName(typed, caret);
  if (name == typed) return;
  edit.setText(name);
  edit.setCursorPosition(caret);
}

void TSaveOptimForm::RefreshPresetList() {
  // Clearing the list also empties the edit field, so the text is kept and put back.
  const QString typed = Config4Combo->currentText();
  const QSignalBlocker blocker(Config4Combo);
  Config4Combo->clear();
  Config4Combo->addItems(PresetNames(*OpenUserSettings()));
  Config4Combo->setEditText(typed);
}

void TSaveOptimForm::ExpandBtnClick() {
  fourPanes_ = !fourPanes_;
  // PageChange accepts only visible panes, so fourPanes_ is switched first. It must also run
  // before the tabs go, as their signals are blocked and current_ would keep pointing at a hidden
  // pane.
  if (!fourPanes_ && current_ >= 2) PageChange(1);
  {
    const QSignalBlocker blocker(TabControl);
    if (fourPanes_) {
      TabControl->addTab(QStringLiteral("&3"));
      TabControl->addTab(QStringLiteral("&4"));
    } else {
      // Removed from the end, so that index 2 still means the third tab.
      TabControl->removeTab(3);
      TabControl->removeTab(2);
    }
    TabControl->resize(TabControl->sizeHint());
  }
  ExpandBtn->setText(fourPanes_ ? QStringLiteral("<<") : QStringLiteral(">>"));
  Layout();
}

void TSaveOptimForm::HelpBtnClick() { program_.units.Call<op::ShowHelp>(kHelpContext); }

int TSaveOptimForm::PaneWidth() const { return fourPanes_ ? kPaneWidth4 : kPaneWidth2; }

QPoint TSaveOptimForm::PanePosition(int pane) const { return PreviewBuf[pane]->pos(); }

void TSaveOptimForm::SetZoom(int zoom) {
  zoom = ShownZoom(std::clamp(zoom, kMinOptimZoom, kMaxOptimZoom), image_.Width(), image_.Height());
  if (zoom == zoom_) return;
  // The image point at the middle of the first pane stays there.
  const QPoint middle(PaneWidth() / 2, kPaneHeight / 2);
  const QPoint at = middle - offset_;
  // With the middle at 100, offset 0 and a zoom from 100 to 200, the new offset is 100 - 200 =
  // -100: the point drawn at 100 would now be at 200 and is pulled back to 100. Layout may still
  // adjust this through PanOffset.
  offset_ = middle - QPoint(static_cast<int>(int64_t{at.x()} * zoom / zoom_),
                            static_cast<int>(int64_t{at.y()} * zoom / zoom_));
  zoom_ = zoom;
  Layout();
}

// The one place where zoom and offset reach the widgets, so whatever changes zoom_, offset_ or
// fourPanes_ has to call it. The offset is passed through PanOffset each time, and the sizes are
// multiplied in 64 bits before the division.
void TSaveOptimForm::Layout() {
  const int paneWidth = PaneWidth();
  const int shownWidth = static_cast<int>(int64_t{image_.Width()} * zoom_ / 100);
  const int shownHeight = static_cast<int>(int64_t{image_.Height()} * zoom_ / 100);
  offset_ = {PanOffset(offset_.x(), shownWidth, paneWidth),
             PanOffset(offset_.y(), shownHeight, kPaneHeight)};
  for (int i = 0; i < kOptimPanes; ++i) {
    const bool visible = i < VisiblePanes();
    SBox[i]->setVisible(visible);
    if (!visible) continue;
    SBox[i]->setGeometry(kMargin + i * (paneWidth + 2 + kBoxGap), kMargin, paneWidth + 2,
                         kPaneHeight + 2);
    PreviewBuf[i]->parentWidget()->resize(paneWidth, kPaneHeight);
    // Packs the zoom into the low 16 bits and 100 into the high ones, the shift binding tighter
    // than the or: 150 gives 6553600 + 150 = 6553750.
    PreviewBuf[i]->SetZoom(zoom_ | 100 << 16);
    PreviewBuf[i]->setGeometry(offset_.x(), offset_.y(), shownWidth, shownHeight);
  }
  ZoomLab->setText(QStringLiteral("Mag: %1 %").arg(zoom_));
  ZoomLab->adjustSize();
  ZoomLab->move(ProgPanel->width() - 10 - ZoomLab->width(),
                (ProgPanel->height() - ZoomLab->height()) / 2);
}

void TSaveOptimForm::Pan(QPoint by) {
  offset_ += by;
  Layout();
}

// Accepts the event only if the key was used, so callers must ignore it first and can then test
// isAccepted().
void TSaveOptimForm::FormKeyDown(QKeyEvent& event) {
  const bool keypad = (event.modifiers() & Qt::KeypadModifier) != 0;
  QWidget* focused = focusWidget();
  // A spin box and an editable combo box hand the focus to an inner line edit, so that child has
  // to be recognised too. Arrow keys then stay with the field.
  const bool typing = focused == LimitED || focused == Config4Combo ||
                      focused == Config4Combo->lineEdit() ||
                      (focused && focused->parentWidget() == LimitED);
  switch (event.key()) {
    case Qt::Key_Plus:
      if (!keypad) return;
      SetZoom(ZoomedIn(zoom_));
      break;
    case Qt::Key_Minus:
      if (!keypad) return;
      SetZoom(ZoomedOut(zoom_));
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (typing) return;
      const int k = event.key();
      // The image moves against the arrow: Left shifts it 16 pixels to the right and brings in
      // what lies beyond the left edge.
      Pan(QPoint(k == Qt::Key_Left    ? kPanStep
                 : k == Qt::Key_Right ? -kPanStep
                                      : 0,
                 k == Qt::Key_Up     ? kPanStep
                 : k == Qt::Key_Down ? -kPanStep
                                     : 0));
      break;
    }
    case Qt::Key_Escape:
      // In the limit field Escape only leaves the field; pressed again it closes the dialog.
      if (focused == LimitED || (focused && focused->parentWidget() == LimitED))
        focused->clearFocus();
      else
        reject();
      break;
    default:
      return;
  }
  event.accept();
}

bool TSaveOptimForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto& key = static_cast<QKeyEvent&>(*event);
    key.ignore();
    FormKeyDown(key);
    if (key.isAccepted()) return true;
    key.accept();  // as it arrived, for the control
    return false;
  }
  const auto pane = std::find(PreviewBuf.begin(), PreviewBuf.end(), watched);
  if (pane == PreviewBuf.end()) return QDialog::eventFilter(watched, event);
  auto* preview = static_cast<TBuffer*>(watched);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto& mouse = static_cast<QMouseEvent&>(*event);
      if (mouse.button() != Qt::LeftButton) break;
      PageChange(static_cast<int>(pane - PreviewBuf.begin()));
      dragging_ = true;
      // Global coordinates are needed because the widget itself moves during the drag, which would
      // shift positions measured inside it.
      dragStart_ = mouse.globalPosition().toPoint();
      preview->setCursor(ProgramCursor(crClosedHand));
      return true;
    }
    case QEvent::MouseMove:
      if (dragging_) {
        const QPoint at = static_cast<QMouseEvent&>(*event).globalPosition().toPoint();
        Pan(at - dragStart_);
        // Each move pans by the distance since the last one, so the start point has to follow.
        dragStart_ = at;
        return true;
      }
      break;
    case QEvent::MouseButtonRelease:
      if (dragging_) {
        dragging_ = false;
        preview->setCursor(ProgramCursor(crOpenHand));
        return true;
      }
      break;
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

// Serves keys that come to the form itself, for instance when no control has the focus; unused
// ones go on to QDialog.
void TSaveOptimForm::keyPressEvent(QKeyEvent* event) {
  event->ignore();
  FormKeyDown(*event);
  if (!event->isAccepted()) QDialog::keyPressEvent(event);
}

void TSaveOptimForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}

// Accepting and rejecting both end up here, so this one test keeps the form alive during a
// preview. FormClose runs first, while the position can still be read from the open window.
void TSaveOptimForm::done(int result) {
  if (running_ >= 0) return;  // the preview's writer still uses the form
  FormClose(result);
  QDialog::done(result);
}

void TSaveOptimForm::FormClose(int result) {
  memory_.position = pos();
  for (PaneView& pane : panes_) {
    if (!pane.tempFile.isEmpty()) QFile::remove(pane.tempFile);
    pane.tempFile.clear();
  }
  tempDir_.remove();
  if (result != QDialog::Accepted || acceptedPane_ < 0) return;
  // Stores the controls before the result is read. After a cancel this step is skipped, so edits
  // not yet stored by a pane change or a preview are dropped, while earlier ones stay in memory_.
  PageChange(current_);
  const OptimPane& settings = memory_.panes[acceptedPane_];
  result_.typeIndex = settings.typeIndex;
  result_.depthCode = PaneDepthCode(settings);
  result_.limitColours = settings.limitOn;
  result_.colourLimit = settings.limit;
  result_.dither = settings.dither;
  result_.transparency = settings.transparency;
  result_.interlaced = settings.interlaced;
  result_.quality = settings.quality;
}
