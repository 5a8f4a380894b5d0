/*
 * Shows the dialog that collects the options for an HTML gallery of one image folder and runs the
 * build from it. The constructor creates the controls at fixed positions, restores the stored
 * settings and only then starts watching for changes that make the thumbnails stale. Ok and
 * Preview both go through the member BuildGallery, which takes a snapshot of the controls, passes
 * it to the global function of the same name together with the form itself, and shows the folders
 * that come back. Each way of closing ends in done, where store_ decides whether the settings are
 * kept.
 */
#include "gallery/createhtmlfrm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <qdrawutil.h>

#include <exception>

#include "comps/dsprogrs.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "files/formatfilter.h"
#include "help/helpinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/screencenter.h"

namespace {

// Width in pixels of the border left free around Client at the left, right and bottom, where the
// panel edge is painted.
constexpr int kFrame = 3;
constexpr int kClientWidth = 384;
constexpr int kHelpContext = 1135;
constexpr int kPreviewSize = 64;
constexpr int kLeftEdit = 120;    // the edits of the left column
constexpr int kRightLabel = 200;  // the right column
constexpr int kRightEdit = 296;

// The label fills the space from its own position to 4 pixels before its buddy, so the buddy must
// have its geometry already. For PageWidthUD at x 120 and a label at x 8 the width is 120 - 8 - 4
// = 108. The 3 pixels added to y bring the text level with the taller edit.
QLabel* AddLabel(QWidget& parent, const char* name, const char* text, QPoint at, QWidget* buddy) {
  auto* label = Named(new QLabel(QString::fromLatin1(text), &parent), name);
  label->setGeometry(at.x(), at.y() + 3, buddy->x() - at.x() - 4, 18);
  label->setBuddy(buddy);
  return label;
}

QSpinBox* AddSpin(QWidget& parent, const char* name, int low, int high, int value, QRect place) {
  auto* spin = Named(new QSpinBox(&parent), name);
  // The range comes before the value because a spin box clamps to its current range: with Qt's
  // default of 0 to 99, a value of 610 would become 99.
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setGeometry(place);
  return spin;
}

QCheckBox* AddCheck(QWidget& parent, const char* name, const char* text, bool checked,
                    QRect place) {
  auto* box = Named(new QCheckBox(QString::fromLatin1(text), &parent), name);
  box->setChecked(checked);
  box->setGeometry(place);
  return box;
}

QPushButton* AddButton(QWidget& parent, const char* name, const char* text, QRect place) {
  auto* button = Named(new QPushButton(QString::fromLatin1(text), &parent), name);
  button->setGeometry(place);
  return button;
}

QLineEdit* AddEdit(QWidget& parent, const char* name, QRect place) {
  auto* edit = Named(new QLineEdit(&parent), name);
  edit->setGeometry(place);
  return edit;
}

}  // namespace

TCreateHTMLForm::TCreateHTMLForm(Program& program, const QString& folder, QWidget* owner)
    : QDialog(owner), program_(program), folder_(folder) {
  setObjectName(QStringLiteral("CreateHTMLForm"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Create HTML"));
  setProperty("HelpContext", kHelpContext);
  // PreviewBtnClick opens the finished page through this member, so assigning another function
  // changes where the page goes without touching the build.
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  BuildControls();
  ApplySection(program_.language, QStringLiteral("[CreateHTMLForm]"));
  Cap->SetApplicationName(QStringLiteral("Create HTML"));
  const ImageWorkspace& workspace = program_.workspace;
  // A colour that is not valid leaves the caption's own end colour in place.
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  // The file name is appended directly, so programDir must end with a separator.
  prevImagePath_ = program_.programDir + QStringLiteral("previmage.gif");
  nextImagePath_ = program_.programDir + QStringLiteral("nextimage.gif");
  // The client area ends 3 pixels below the buttons: Ok covers y 332 to 356, which gives a height
  // of 360. The progress bar at y 366 is therefore cut off until a build enlarges the form.
  SetClientHeight(OkBtn->geometry().bottom() + 1 + 3);
  // Hidden controls keep their values, and Settings still reads them, so the lowest level builds
  // with whatever they hold.
  if (program_.settings.Level == 0)
    for (QWidget* control : expert_) control->hide();
  RestoreSettings();
  // Connected after the stored values are in place, so that filling in the controls does not count
  // as a change by the user.
  WatchChanges();
  // Nothing is known yet about thumbnails on disk, so the first build is told that they are stale.
  ThumbnailsStale = true;
  // Needs the final size, so it follows SetClientHeight, which fixes it.
  move(CentredPanelPosition(WorkAreaOnScreen(program_.workspace), size()));
}

TCreateHTMLForm::~TCreateHTMLForm() = default;

// Returns its argument so that a control can be registered in the same expression that creates it.
// The constructor hides the registered controls at level 0, labels included, so a label needs its
// own call.
QWidget* TCreateHTMLForm::AddExpert(QWidget* control) {
  expert_ << control;
  return control;
}

// Creates the controls with their defaults and connects the buttons at the end. A control is
// placed before its label because AddLabel measures from it. Controls go directly into Client:
// WatchChanges finds them there, and disabling Client during a build disables them all.
void TCreateHTMLForm::BuildControls() {
  Cap = Named(new TMarsCaption(this), "Cap");
  Cap->SetBorderStyle(bsToolWindow);
  Client = Named(new QWidget(this), "Client");
  QWidget& c = *Client;

  PageWidthUD = AddSpin(c, "PageWidthUD", 64, 2048, 610, {kLeftEdit, 8, 64, 22});
  AddLabel(c, "PageWidthLabel", "&Page Width", {8, 8}, PageWidthUD);
  ThumbnailWidthUD = AddSpin(c, "ThumbnailWidthUD", 64, 2048, 120, {kLeftEdit, 34, 64, 22});
  AddLabel(c, "ThumbnailWidthLabel", "Thumbnail &Width", {8, 34}, ThumbnailWidthUD);
  ThumbnailHeightUD = AddSpin(c, "ThumbnailHeightUD", 64, 2048, 90, {kLeftEdit, 60, 64, 22});
  AddLabel(c, "ThumbnailHeightLabel", "Thumbnail &Height", {8, 60}, ThumbnailHeightUD);
  ShowImageNameCB = AddCheck(c, "ShowImageNameCB", "&Show Image Name", true, {8, 88, 180, 20});
  LinkToOriginalImageCB =
      AddCheck(c, "LinkToOriginalImageCB", "&Link to Original Image", true, {8, 110, 180, 20});
  FullFitCB = AddCheck(c, "FullFitCB", "&Full Fit", false, {8, 132, 180, 20});
  AddExpert(FullFitCB);

  AlignmentCombo = Named(new QComboBox(&c), "AlignmentCombo");
  AlignmentCombo->addItems(
      {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Center")});
  // Index 2 is Center. Settings passes on the index and not the text, so the order of the items
  // must stay as it is.
  AlignmentCombo->setCurrentIndex(2);
  AlignmentCombo->setGeometry(kRightEdit, 8, 80, 22);
  AddExpert(AlignmentCombo);
  AddExpert(AddLabel(c, "AlignmentLabel", "&Alignment", {kRightLabel, 8}, AlignmentCombo));
  HorizontalGapUD = AddSpin(c, "HorizontalGapUD", 0, 1024, 20, {kRightEdit, 34, 64, 22});
  AddExpert(HorizontalGapUD);
  AddExpert(
      AddLabel(c, "HorizontalGapLabel", "Horizontal Gap", {kRightLabel, 34}, HorizontalGapUD));
  VerticalGapUD = AddSpin(c, "VerticalGapUD", 0, 1024, 10, {kRightEdit, 60, 64, 22});
  AddExpert(VerticalGapUD);
  AddExpert(AddLabel(c, "VerticalGapLabel", "Vertical Gap", {kRightLabel, 60}, VerticalGapUD));
  LimitRowsToCB = AddCheck(c, "LimitRowsToCB", "Limit Rows to", false, {kRightLabel, 132, 110, 20});
  LimitRowsToUD = AddSpin(c, "LimitRowsToUD", 1, 1024, 3, {kRightLabel + 112, 131, 64, 22});

  PreviousCB = AddCheck(c, "PreviousCB", "P&revious", false, {8, 170, 90, 20});
  PrevReplaceBtn = AddButton(c, "PrevReplaceBtn", "Replace...", {8, 194, 80, 25});
  NextCB = AddCheck(c, "NextCB", "&Next", false, {kRightLabel, 170, 90, 20});
  NextReplaceBtn = AddButton(c, "NextReplaceBtn", "Replace...", {kRightLabel, 194, 80, 25});
  PrevImage = Named(new TBuffer(&c), "PrevImage");
  NextImage = Named(new TBuffer(&c), "NextImage");
  // The previews get the addresses of the form's own images, so ShowNavigationImage can load a new
  // picture into the same buffer and only has to place and repaint the widget.
  PrevImage->SetBuffer(&prevNavImage_);
  NextImage->SetBuffer(&nextNavImage_);

  BaseNameEdit = AddEdit(c, "BaseNameEdit", {kLeftEdit, 246, 168, 22});
  AddLabel(c, "BaseNameLabel", "&Base Name", {8, 246}, BaseNameEdit);
  ExtCombo = Named(new QComboBox(&c), "ExtCombo");
  ExtCombo->addItems({QStringLiteral(".htm"), QStringLiteral(".html")});
  ExtCombo->setGeometry(kRightEdit, 246, 80, 22);
  DestinationFolderEdit = AddEdit(c, "DestinationFolderEdit", {kLeftEdit, 272, 256, 22});
  AddLabel(c, "DestinationFolderLabel", "&Destination Folder", {8, 272}, DestinationFolderEdit);
  QAction* browse = DestinationFolderEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                     QLineEdit::TrailingPosition);
  browse->setObjectName(QStringLiteral("DestinationFolderButton"));
  ImageSubfolderEdit = AddEdit(c, "ImageSubfolderEdit", {kLeftEdit, 298, 256, 22});
  AddLabel(c, "ImageSubfolderLabel", "&Image Subfolder", {8, 298}, ImageSubfolderEdit);

  OkBtn = AddButton(c, "OkBtn", "&Ok", {8, 332, 86, 25});
  OkBtn->setDefault(true);
  PreviewBtn = AddButton(c, "PreviewBtn", "&Preview", {102, 332, 86, 25});
  HelpBtn = AddButton(c, "HelpBtn", "&Help", {196, 332, 86, 25});
  // HelpBtnClick calls the operation without asking whether it exists; this disabled state is what
  // guards that call.
  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  CancelBtn = AddButton(c, "CancelBtn", "&Cancel", {290, 332, 86, 25});
  ProgressBar = Named(new TDSProgress(&c), "ProgressBar");
  // Placed below the button row, outside the normal client height, so it shows only while
  // BuildGallery has enlarged the form.
  ProgressBar->setGeometry(8, 366, kClientWidth - 16, 18);
  ProgressBar->SetCaption(QStringLiteral("Progress"));
  ProgressBar->SetMax(100);

  // The clicked signal comes from the user and not from setChecked, so code that sets this box
  // must also set the enabled state of LimitRowsToUD.
  connect(LimitRowsToCB, &QCheckBox::clicked, this, &TCreateHTMLForm::LimitRowsToCBClick);
  connect(PrevReplaceBtn, &QPushButton::clicked, this, &TCreateHTMLForm::PrevReplaceBtnClick);
  connect(NextReplaceBtn, &QPushButton::clicked, this, &TCreateHTMLForm::NextReplaceBtnClick);
  connect(browse, &QAction::triggered, this, &TCreateHTMLForm::DestinationFolderEditButtonClick);
  connect(OkBtn, &QPushButton::clicked, this, &TCreateHTMLForm::OkBtnClick);
  connect(PreviewBtn, &QPushButton::clicked, this, &TCreateHTMLForm::PreviewBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TCreateHTMLForm::HelpBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TCreateHTMLForm::CancelBtnClick);
}

// Any change may leave the thumbnails on disk apart from what the next build needs (their
// size, their crop, the folder they go to), so every change has them made again.
void TCreateHTMLForm::WatchChanges() {
  // Spin boxes contain a line edit of their own; looking at direct children only keeps such inner
  // widgets from being connected as if they were the form's edits.
  constexpr auto kOwn = Qt::FindDirectChildrenOnly;
  for (QSpinBox* spin : Client->findChildren<QSpinBox*>(QString(), kOwn))
    connect(spin, &QSpinBox::valueChanged, this, &TCreateHTMLForm::MarkThumbnailsStale);
  for (QCheckBox* box : Client->findChildren<QCheckBox*>(QString(), kOwn))
    connect(box, &QCheckBox::toggled, this, &TCreateHTMLForm::MarkThumbnailsStale);
  for (QComboBox* combo : Client->findChildren<QComboBox*>(QString(), kOwn))
    connect(combo, &QComboBox::currentIndexChanged, this, &TCreateHTMLForm::MarkThumbnailsStale);
  for (QLineEdit* edit : Client->findChildren<QLineEdit*>(QString(), kOwn))
    connect(edit, &QLineEdit::textChanged, this, &TCreateHTMLForm::MarkThumbnailsStale);
}

// Places Client right below the caption and fits the form around it. The width is constant at 384
// + 2 * 3 = 390; only the height varies, between the normal form and the one with the progress
// bar.
void TCreateHTMLForm::SetClientHeight(int height) {
  const int captionBottom = Cap->Layout().caption.bottom() + 1;
  Client->setGeometry(kFrame, captionBottom, kClientWidth, height);
  setFixedSize(kClientWidth + 2 * kFrame, captionBottom + height + kFrame);
}

void TCreateHTMLForm::LimitRowsToCBClick() {
  LimitRowsToUD->setEnabled(LimitRowsToCB->isChecked());
}

// Loads the previous or next picture from its current path, at the preview size of 64, and centres
// its widget. An image that stays empty gives the widget a size of 0 by 0, so nothing of it is
// seen.
void TCreateHTMLForm::ShowNavigationImage(bool next) {
  UDBuffer& image = next ? nextNavImage_ : prevNavImage_;
  TBuffer* preview = next ? NextImage : PrevImage;
  LoadThumbnail(image, next ? nextImagePath_ : prevImagePath_, kPreviewSize, kPreviewSize, true,
                false, 0);
  const int width = image.Empty() ? 0 : image.Width(), height = image.Empty() ? 0 : image.Height();
  // Centred between the Replace button and the next column, and between the row limit and
  // the base name; the next image sits as far right of the previous one as the buttons do.
  const int shift = next ? NextReplaceBtn->x() - PrevReplaceBtn->x() : 0;
  // With the positions from BuildControls the previous image is centred at x (88 + 200) / 2 = 144,
  // and the next one 200 - 8 = 192 further right, at 336.
  const int middleX = (PrevReplaceBtn->geometry().right() + 1 + NextCB->x()) / 2 + shift;
  // Here (153 + 246) / 2 gives 199, so a preview 64 pixels high starts at y 167.
  const int middleY = (LimitRowsToUD->geometry().bottom() + 1 + BaseNameEdit->y()) / 2;
  preview->setGeometry(middleX - width / 2, middleY - height / 2, width, height);
  preview->update();
}

// Takes over the file only if it is recognised as an image; otherwise the old path and preview
// stay and the user gets a warning. An exception from the test counts as not an image.
bool TCreateHTMLForm::ReplaceNavigationImage(bool next, const QString& fileName) {
  bool isImage = false;
  try {
    isImage = rasterkit::GFXFile::Test(QFile::encodeName(fileName).toStdString(), nullptr);
  } catch (const std::exception&) {
    isImage = false;
  }
  if (!isImage) {
    ShowMessageByKey(QStringLiteral("ErrOpenImg"), QStringLiteral("Err"), MessageKind::Warning);
    return false;
  }
  (next ? nextImagePath_ : prevImagePath_) = fileName;
  ShowNavigationImage(next);
  // The path is kept in a member and not in a control, so WatchChanges cannot notice this change.
  MarkThumbnailsStale();
  return true;
}

// Starts in the directory of the current image and returns an empty string when the user cancels,
// which the callers take as no change.
QString TCreateHTMLForm::ChooseImageFile(const QString& current) {
  QString filterText;
  const int allIndex = BuildFormatFilter(filterText, false);
  const QStringList filters = DialogFilters(filterText);
  QFileDialog dialog(this, Translate(QStringLiteral("Open Image")), QFileInfo(current).path());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly);
  dialog.setNameFilters(filters);
  // The index counts from 1, so 1 selects filters[0]; a value outside the list leaves the dialog's
  // own choice.
  if (allIndex >= 1 && allIndex <= filters.size()) dialog.selectNameFilter(filters[allIndex - 1]);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
             ? dialog.selectedFiles().first()
             : QString();
}

void TCreateHTMLForm::PrevReplaceBtnClick() {
  const QString chosen = ChooseImageFile(prevImagePath_);
  if (!chosen.isEmpty()) ReplaceNavigationImage(false, chosen);
}

void TCreateHTMLForm::NextReplaceBtnClick() {
  const QString chosen = ChooseImageFile(nextImagePath_);
  if (!chosen.isEmpty()) ReplaceNavigationImage(true, chosen);
}

void TCreateHTMLForm::DestinationFolderEditButtonClick() {
  const QString chosen =
      QFileDialog::getExistingDirectory(this, Translate(QStringLiteral("BrowseDestDir")),
                                        DestinationFolderEdit->text(), QFileDialog::ShowDirsOnly);
  // Setting the text emits textChanged, which marks the thumbnails stale just as typing would.
  if (!chosen.isEmpty()) DestinationFolderEdit->setText(chosen);
}

// A snapshot of the controls, the folder and the two navigation image paths. The build works on
// this copy, so the completed folders must be written back to the edits by BuildGallery.
GallerySettings TCreateHTMLForm::Settings() const {
  GallerySettings s;
  s.imageFolder = folder_;
  s.pageWidth = PageWidthUD->value();
  s.thumbnailWidth = ThumbnailWidthUD->value();
  s.thumbnailHeight = ThumbnailHeightUD->value();
  s.showImageName = ShowImageNameCB->isChecked();
  s.linkToOriginal = LinkToOriginalImageCB->isChecked();
  s.fullFit = FullFitCB->isChecked();
  s.alignment = AlignmentCombo->currentIndex();
  s.horizontalGap = HorizontalGapUD->value();
  s.verticalGap = VerticalGapUD->value();
  s.limitRows = LimitRowsToCB->isChecked();
  s.rowLimit = LimitRowsToUD->value();
  s.previous = PreviousCB->isChecked();
  s.next = NextCB->isChecked();
  s.previousImage = prevImagePath_;
  s.nextImage = nextImagePath_;
  s.baseName = BaseNameEdit->text();
  s.extension = ExtCombo->currentText();
  s.destination = DestinationFolderEdit->text();
  s.subfolder = ImageSubfolderEdit->text();
  return s;
}

// Runs one build with the form enlarged to show the progress bar, a client height of 384 + 3 =
// 387, and with the controls disabled so that the options cannot change or a second build start
// from them. Both are undone before it returns. The result tells whether a gallery was built.
bool TCreateHTMLForm::BuildGallery() {
  SetClientHeight(ProgressBar->geometry().bottom() + 1 + 3);
  Client->setEnabled(false);
  GallerySettings settings = Settings();
  // The leading colons are needed: inside the class the plain name finds the member function,
  // which takes no arguments.
  const GalleryResult result = ::BuildGallery(program_, settings, *this, ThumbnailsStale);
  {
    // The folders as the build completed them are what the user sees and what is kept;
    // showing them changes nothing the thumbnails depend on.
    const QSignalBlocker destination(DestinationFolderEdit), subfolder(ImageSubfolderEdit);
    DestinationFolderEdit->setText(settings.destination);
    ImageSubfolderEdit->setText(settings.subfolder);
  }
  Client->setEnabled(true);
  SetClientHeight(OkBtn->geometry().bottom() + 1 + 3);
  // Cleared after a failed build, so that the path of an earlier gallery does not linger as if it
  // were the latest.
  lastPage_ = result.built ? result.firstPage : QString();
  return result.built;
}

void TCreateHTMLForm::OkBtnClick() {
  BuildGallery();
  accept();
}

// Builds for real, into the chosen destination, and leaves the dialog open so that the options can
// be adjusted and the page built again. Without a built page there is nothing to open.
void TCreateHTMLForm::PreviewBtnClick() {
  if (!BuildGallery()) return;
  if (!OpenUrl(QUrl::fromLocalFile(lastPage_)))
    ShowMessageByKey(QStringLiteral("CantOpenBrowser"), QStringLiteral("Err"),
                     MessageKind::Warning);
}

void TCreateHTMLForm::CancelBtnClick() { reject(); }

// Qt also calls this for the Escape key, so leaving that way discards the settings just as Cancel
// does. The flag must be cleared first, because QDialog::reject goes on to done, which reads it.
void TCreateHTMLForm::reject() {
  store_ = false;
  QDialog::reject();
}

// Accepting and rejecting both pass through here, which makes it the one place to store the
// settings and release the two navigation images.
void TCreateHTMLForm::done(int result) {
  if (store_) StoreSettings();
  prevNavImage_.Free();
  nextNavImage_.Free();
  QDialog::done(result);
}

void TCreateHTMLForm::HelpBtnClick() { program_.units.Call<op::ShowHelp>(kHelpContext); }

// The window has no system frame, so the form draws its own raised edge; it shows in the border
// that SetClientHeight leaves around Client.
void TCreateHTMLForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}

void TCreateHTMLForm::SetProgressMax(int max) { ProgressBar->SetMax(max); }

void TCreateHTMLForm::SetProgress(int position) { ProgressBar->SetPosition(position); }

void TCreateHTMLForm::Report(const QString& messageKey) {
  ShowMessageByKey(messageKey, QStringLiteral("Err"), MessageKind::Warning);
}

// Puts all the names into a single message, one to a line below the translated text, instead of
// one message per file.
void TCreateHTMLForm::ReportUnreadableNames(const QStringList& names) {
  ShowMessageText(Translate(QStringLiteral("GalleryUnreadableNames")) + QLatin1Char('\n') +
                      names.join(QLatin1Char('\n')),
                  Translate(QStringLiteral("Warn")), MessageKind::Warning);
}

// Only an explicit Yes allows the replacement; every other result of the message counts as a
// refusal.
bool TCreateHTMLForm::AskReplace(const QString& fileName) {
  return ShowMessageText(QDir::toNativeSeparators(fileName) + QLatin1Char(' ') +
                             Translate(QStringLiteral("GalleryReplace")),
                         Translate(QStringLiteral("Warn")), MessageKind::WarningYesNo) == IDYES;
}
