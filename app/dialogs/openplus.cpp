/*
 * Fills the open dialog's panel for the selected file and decodes a scaled preview without
 * freezing the dialog. A selection goes through LoadPreview to Preview, which writes the labels,
 * and on to DecodePreview, which loads the image into the shared preload and scales it into
 * PreviewImage. The load lets events in through PreviewStep, so handlers can run in the middle of
 * a decode. They must not start a second one: Postpone cancels the running read and records what
 * to run once it has unwound.
 */
#include "dialogs/openplus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "comps/tbuffer.h"
#include "dialogs/recentfolders.h"
#include "dialogs/tcodlg.h"
#include "document/p_udbuf.h"
#include "files/filedialogs.h"
#include "files/loadimage.h"
#include "help/helpinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"

using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::Pair;

// Not null only while DecodePreview is inside LoadImageFile. It is static because the progress
// hook is a plain function that is given no form.
TOpenPlus* TOpenPlus::decoding_ = nullptr;

namespace {

constexpr int kHelpContext = 1120;
constexpr QPoint kPreviewOrigin{4, 52};
constexpr int kInfoLeft = 252;
constexpr int kInfoWidth = 204;  // room for the date in the information texts
const QString kFoldersGroup = QStringLiteral("OF Items");

// Turns every failure into a cleared description, so callers only have to test for an imageCount
// below 1.
GFXFileDesc Describe(const QString& fileName) {
  GFXFileDesc desc;
  try {
    if (!GFXFile::Test(QFile::encodeName(fileName).toStdString(), &desc)) desc.Clear();
  } catch (const std::exception&) {
    desc.Clear();  // a folder, a device, a file that cannot be read
  }
  return desc;
}

QString Field(const char* key, const QString& value) {
  return Translate(QLatin1String(key)) + QStringLiteral(": ") + value;
}

template <class Control>
Control* Add(QWidget& panel, const char* name, QRect place) {
  auto* control = new Control(&panel);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(place);
  return control;
}

QLabel* AddLabel(QWidget& panel, const char* name, const char* text, QRect place) {
  auto* label = Add<QLabel>(panel, name, place);
  label->setText(QString::fromLatin1(text));
  return label;
}

// Installs the preview's progress hooks for the length of a decode and restores the
// program's afterwards.
class PreviewHooks {
 public:
  PreviewHooks(GFXFile::StepFunc step)
      : start_(GFXFile::PrStart), step_(GFXFile::PrStep), end_(GFXFile::PrEnd) {
    // Without start and end hooks the preview's read does not run the program's own; those were
    // saved by the initializers above.
    GFXFile::SetProgFunc(nullptr, step, nullptr);
  }
  ~PreviewHooks() { GFXFile::SetProgFunc(start_, step_, end_); }
  PreviewHooks(const PreviewHooks&) = delete;
  PreviewHooks& operator=(const PreviewHooks&) = delete;

 private:
  GFXFile::StartFunc start_;
  GFXFile::StepFunc step_;
  GFXFile::EndFunc end_;
};

}  // namespace

// The smaller factor wins, so both sides fit: 4000 x 3000 gives 0.06 and 240 x 180. Small images
// are enlarged, 24 x 18 also to 240 x 180. For 1000 x 2 the factor is 0.24 and the height rounds
// to 0, which the minimum raises to 1.
QSize PreviewSize(int width, int height) {
  if (width < 1 || height < 1) return {};
  const double f = std::min(double{TOpenPlus::kPreviewArea.width()} / width,
                            double{TOpenPlus::kPreviewArea.height()} / height);
  auto side = [f](int length) { return std::max(1, static_cast<int>(std::lround(length * f))); };
  return {side(width), side(height)};
}

TOpenPlus::TOpenPlus(Program& program, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), program_(program) {
  setObjectName(QStringLiteral("OpenPlus"));
  setWindowTitle(QStringLiteral("OpenPlus"));
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedSize(kInfoLeft + kInfoWidth + 4, kPreviewOrigin.y() + kPreviewArea.height() + 4);
  QWidget& panel = *Panel1;

  RecFoldersLab = AddLabel(panel, "RecFoldersLab", "Folders", {4, 8, 60, 16});
  RecFolders = Add<QComboBox>(panel, "RecFolders", {68, 4, 340, 24});
  ShowPreview = Add<QCheckBox>(panel, "ShowPreview", {4, 30, 200, 20});
  ShowPreview->setText(QStringLiteral("Show Preview"));
  ShowPreview->setToolTip(QStringLiteral("Show Small Preview"));
  ShowPreview->setChecked(true);
  SetAsDefault =
      Add<QPushButton>(panel, "SetAsDefault", {kInfoLeft + kInfoWidth - 116, 30, 116, 22});
  SetAsDefault->setText(QStringLiteral("Set as default"));

  PreviewBuf = Add<TBuffer>(panel, "PreviewBuf", {kPreviewOrigin, QSize(0, 0)});
  // Bound once for the life of the form; each decode refills the same PreviewImage, so an update
  // is enough to show it.
  PreviewBuf->SetBuffer(&Working(program_).PreviewImage);
  PreviewBuf->hide();
  PreviewNote = AddLabel(panel, "PreviewNote", "", {kPreviewOrigin, kPreviewArea});
  PreviewNote->setAlignment(Qt::AlignCenter);
  PreviewNote->setWordWrap(true);
  PreviewNote->hide();

  // Each step is the distance to the next label: the rows start at 53, 73, 92, 112, 132 and 151,
  // which leaves the image number's label at 175 and its scroll bar at 195.
  int y = 53;
  for (auto [label, name, step] : {std::tuple{&PicColor, "PicColor", 20},
                                   {&PicSize, "PicSize", 19},
                                   {&PicBPP, "PicBPP", 20},
                                   {&PicBPC, "PicBPC", 20},
                                   {&PicBytes, "PicBytes", 19},
                                   {&PicMod, "PicMod", 24}}) {
    *label = AddLabel(panel, name, "", {kInfoLeft, y, kInfoWidth, 18});
    y += step;
  }
  ImgNumLab = AddLabel(panel, "ImgNumLab", "Image", {kInfoLeft, y, kInfoWidth, 18});
  ImgNum = Add<QScrollBar>(panel, "ImgNum", {kInfoLeft, y + 20, kInfoWidth, 17});
  ImgNum->setOrientation(Qt::Horizontal);
  ImgNum->setPageStep(8);
  ImgNumLab->hide();
  ImgNum->hide();
  resize(Panel1->size());

  CustomOpenDialog1 = new TCustomOpenDialog(Panel1);
  CustomOpenDialog1->setObjectName(QStringLiteral("CustomOpenDialog1"));
  CustomOpenDialog1->resize(780, 660);  // the file list keeps room above the panel
  CustomOpenDialog1->owner = mainWindow;
  CustomOpenDialog1->helpContext = kHelpContext;
  CustomOpenDialog1->ShowHelp = [&units = program.units](int context) {
    units.Call<op::ShowHelp>(context);
  };
  CustomOpenDialog1->ClearFileNameOnFolderChange = true;
  CustomOpenDialog1->OnSelChange = [this] { LoadPreview(); };
  CustomOpenDialog1->OnFileOk = [this](bool& accept) {
    if (decoding_ == this) cancel_ = true;  // the file is opened now: its preview is not needed
    // With both requests cleared, the cancelled read unwinds without scheduling another preview.
    againFile_ = againImage_ = false;
    accept = true;
  };

  connect(ShowPreview, &QCheckBox::clicked, this, &TOpenPlus::ShowPreviewClick);
  connect(ImgNum, &QScrollBar::valueChanged, this, &TOpenPlus::ImgNumChange);
  connect(RecFolders, &QComboBox::activated, this, &TOpenPlus::RecFoldersChange);
  connect(SetAsDefault, &QPushButton::clicked, this, &TOpenPlus::SetAsDefaultClick);

  RecFolders->addItems(ReadRecentFolders(kFoldersGroup));
  RecFolders->setCurrentIndex(-1);
}

// The list is written to the settings only here, so folders added during the run are stored when
// the form is destroyed.
TOpenPlus::~TOpenPlus() {
  QStringList folders;
  for (int i = 0; i < RecFolders->count(); ++i) folders << RecFolders->itemText(i);
  WriteRecentFolders(kFoldersGroup, folders);
  delete CustomOpenDialog1;
}

bool TOpenPlus::Execute(op::OpenDialogChoice& choice) {
  TCustomOpenDialog& dialog = *CustomOpenDialog1;
  dialog.setWindowTitle(Translate(QStringLiteral("Open Image")));
  dialog.setDirectory(choice.folder);
  dialog.setNameFilters(choice.filters);
  // The index counts from 1; a value outside the list leaves the dialog's filter as it is.
  if (choice.filterIndex >= 1 && choice.filterIndex <= choice.filters.size())
    dialog.selectNameFilter(choice.filters[choice.filterIndex - 1]);
  dialog.SetSelFileName(QString());
  RecFolders->setCurrentIndex(-1);
  // LoadPreview skips a file it has already shown, so without this the same file selected in a new
  // run would get no preview.
  PreviewFileName.clear();
  OpenImageNumber = 0;
  ClearLabels();
  HidePreview();
  ImgNumLab->hide();
  ImgNum->hide();
  // An image kept from an earlier run must not pass for the file chosen in this one.
  Working(program_).PreloadValid = false;
  if (dialog.Execute() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  choice.fileName = dialog.selectedFiles().first();
  choice.filterIndex = dialog.GetSelFilterIndex();
  // The image number belongs to the file it was chosen for, not to a name typed later.
  const bool previewed = QFileInfo(choice.fileName).canonicalFilePath() ==
                         QFileInfo(PreviewFileName).canonicalFilePath();
  // Canonical paths make a link and its target count as the same file. A file that was not
  // previewed opens at its first image.
  choice.imageNumber = previewed ? OpenImageNumber : 0;
  return true;
}

void TOpenPlus::AddRecentFolder(const QString& path) { ::AddRecentFolder(*RecFolders, path); }

void TOpenPlus::LoadPreview() {
  const QString file = CustomOpenDialog1->Selection();
  // The test for an unchanged name comes first, so a repeated signal for the same file does not
  // cancel its own decode. Postpone comes before the name is replaced, because a postponed
  // selection is read from the dialog again later.
  if (file == PreviewFileName || Postpone(true)) return;
  PreviewFileName = file;
  ImgNumLab->hide();
  ImgNum->hide();
  const GFXFileDesc desc = Describe(file);
  if (desc.imageCount < 1) {
    ClearLabels();
    // Also drops the preload, which would otherwise still hold the image of the file selected
    // before.
    Working(program_).DiscardPreload();
    HidePreview();
    return;
  }
  const QFileInfo info(file);
  PicBytes->setText(Field("SizeInB", QString::number(info.size())));
  PicMod->setText(Field("Date", info.lastModified().toString(QStringLiteral("MM/dd/yyyy hh:mm"))));
  {
    // Setting the range and value would otherwise call ImgNumChange and start a preview before
    // this method is ready for it. A file with 5 images gets the range 0 to 4.
    const QSignalBlocker quiet(ImgNum);
    ImgNum->setRange(0, desc.imageCount - 1);
    ImgNum->setValue(0);
  }
  OpenImageNumber = ImgNum->value();
  ImgNumLab->setVisible(desc.imageCount > 1);
  ImgNum->setVisible(desc.imageCount > 1);
  RefreshImageNumber();
  Preview();
}

void TOpenPlus::ImgNumChange(int position) {
  if (position == OpenImageNumber) return;
  // Stored before Preview is asked for, so that a postponed preview finds the new number when it
  // runs.
  OpenImageNumber = position;
  RefreshImageNumber();
  Preview();
}

void TOpenPlus::ShowPreviewClick() {
  if (!ShowPreview->isChecked()) {
    if (decoding_ == this) cancel_ = true;
    // Only the picture goes away; the labels keep describing the file.
    againFile_ = againImage_ = false;
    HidePreview();
    return;
  }
  // Forces LoadPreview past its test for an unchanged file. The reload also goes back to the
  // file's first image.
  PreviewFileName.clear();
  LoadPreview();
}

void TOpenPlus::RecFoldersChange(int index) {
  if (index >= 0) CustomOpenDialog1->SetSelFolder(RecFolders->itemText(index));
}

// Filter indices count from 1 and the setting from 0, so index 3 stores 2. The entry right after
// the last format, index 11 with 10 formats, leaves the setting alone.
void TOpenPlus::SetAsDefaultClick() {
  int formats = 0;
  for (const GFXFile* format = GFXFile::Formats(); format; format = format->next) ++formats;
  const int index = CustomOpenDialog1->GetSelFilterIndex();
  if (index >= 1 && index != formats + 1) program_.settings.DefFileExt = index - 1;
}

void TOpenPlus::RefreshImageNumber() {
  ImgNumLab->setText(Translate(QStringLiteral("Image")) + QLatin1Char(' ') +
                     QString::number(OpenImageNumber + 1));
}

// True tells the caller to return at once: a decode of this form is on the stack below it. The
// flag set here makes PreviewStep stop that read, and DecodePreview then runs the request.
bool TOpenPlus::Postpone(bool newFile) {
  if (decoding_ != this) return false;
  cancel_ = true;
  (newFile ? againFile_ : againImage_) = true;
  return true;
}

void TOpenPlus::Preview() {
  if (Postpone(false)) return;
  // The old preload goes before anything can return early, so it never outlasts the image it was
  // read for.
  Working(program_).DiscardPreload();
  HidePreview();
  const GFXFileDesc desc = Describe(PreviewFileName);
  if (desc.imageCount < 1) {
    // File size and date stay, since they describe the file and not the image.
    for (QLabel* label : {PicSize, PicColor, PicBPP, PicBPC}) label->clear();
    return;
  }
  const QString kind = Translate(QLatin1String(desc.colour ? "Color" : "Grayscale")) +
                       QLatin1Char(' ') + Translate(QStringLiteral("Image"));
  PicColor->setText(desc.indexed ? kind + QLatin1Char(' ') + Translate(QStringLiteral("WithPal"))
                                 : kind);
  PicSize->setText(Field("Size", QStringLiteral("%1x%2 ").arg(desc.width).arg(desc.height) +
                                     Translate(QStringLiteral("Pixels"))));
  PicBPP->setText(Field("BPP", QString::number(desc.bitsPerPixel)));
  PicBPC->setText(Field("BPCC", QString::number(desc.bitsPerChannel)));
  if (!ShowPreview->isChecked()) return;
  // The limit is 67108864 pixels, so 8192 x 8192 is still decoded. The product is taken in 64 bits
  // because two int sides could overflow.
  if (int64_t{desc.width} * desc.height > kPreviewPixelLimit) {
    PreviewNote->setText(Translate(QStringLiteral("PrevTooBig")));
    PreviewNote->show();
    return;
  }
  DecodePreview();
}

bool TOpenPlus::PreviewStep(int) {
  // Keeps the dialog answering while a large file is read, at most every 30 ms; a new
  // selection, a new image number or the end of the dialog stops the read.
  if (decoding_ == nullptr) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - decoding_->lastPump_ >= std::chrono::milliseconds(30)) {
    // Set before the events run, so the time they take counts towards the next 30 ms.
    decoding_->lastPump_ = now;
    QCoreApplication::processEvents();
  }
  // Both values are read after the events have run, since a handler may just have asked for the
  // read to stop; false ends it.
  return decoding_ == nullptr || !decoding_->cancel_;
}

void TOpenPlus::DecodePreview() {
  WorkingDocuments& working = Working(program_);
  LoadImageResult result;
  {
    PreviewHooks hooks(PreviewStep);
    // From here until the load returns, handlers let in by PreviewStep see that a decode is
    // running. The flags start cleared so that an earlier request cannot stop this read.
    decoding_ = this;
    cancel_ = againFile_ = againImage_ = false;
    result = LoadImageFile(program_, &working.PreloadImage, PreviewFileName, OpenImageNumber, true);
    decoding_ = nullptr;
  }
  // A damaged file still gets a preview when some of its image was read; the result is kept beside
  // the preload.
  const bool read =
      result == kImageLoaded || result == kImageLoadedPartly || result == kImageReadError;
  const QSize size = PreviewSize(working.PreloadImage.Width(), working.PreloadImage.Height());
  // A cancelled read may have left part of an image, which must not be marked valid and opened
  // later as the file's content.
  if (cancel_ || !read || working.PreloadImage.Empty() || size.isEmpty()) {
    working.DiscardPreload();
  } else {
    working.PreloadValid = true;
    working.PreloadResult = result;
    working.PreviewImage.Alloc(Pair<int>(size.width(), size.height()));
    working.PreviewImage.Scale(working.PreloadImage, Pair<int>(0, 0),
                               Pair<int>(size.width(), size.height()), 0xFFFFFFFF, -1);
    // A 100 x 400 image is shown at 45 x 180: the spare width of 195 puts it 97 to the right of
    // the origin, at x 101 and y 52.
    const QPoint centred = kPreviewOrigin + QPoint((kPreviewArea.width() - size.width()) / 2,
                                                   (kPreviewArea.height() - size.height()) / 2);
    PreviewBuf->setGeometry({centred, size});
    PreviewBuf->show();
    PreviewBuf->update();
  }
  if (!cancel_) return;
  cancel_ = false;
  // What was asked for during the read runs once the read has unwound.
  if (againFile_) {
    // The selection may have come back to the file whose read was cancelled; with the name cleared
    // it is previewed again. A new file takes precedence over a new image number, as loading it
    // resets the number anyway.
    PreviewFileName.clear();
    // Runs from the event loop after this call has returned. The dialog may have closed by then,
    // hence the test for visibility.
    QTimer::singleShot(0, this, [this] {
      if (CustomOpenDialog1->isVisible()) LoadPreview();
    });
  } else if (againImage_) {
    QTimer::singleShot(0, this, [this] {
      if (CustomOpenDialog1->isVisible()) Preview();
    });
  }
  againFile_ = againImage_ = false;
}

void TOpenPlus::HidePreview() {
  PreviewBuf->hide();
  PreviewNote->hide();
}

void TOpenPlus::ClearLabels() {
  for (QLabel* label : {PicColor, PicSize, PicBPP, PicBPC, PicBytes, PicMod}) label->clear();
}
