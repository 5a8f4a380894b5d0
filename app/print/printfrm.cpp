/*
 * Runs the print dialog on a printer, a document and a position that belong to the caller.
 * BuildControls makes and connects the controls, then the constructor fills them from the printer.
 * Changes to the page go into setup_ or the printer and end in RenderPrintPage(), which makes the
 * preview widget emit paintRequested and so reach PaintPage. Preview and print both draw with the
 * free ::RenderPrintPage from the same setup_, so they show the same page.
 */
#include "print/printfrm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <qdrawutil.h>

#include <algorithm>

#include "comps/marscap.h"
#include "document/p_udbuf.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/namedwidgets.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/screencenter.h"

namespace {

// Left free at the left, right and bottom of the client area for the edge that paintEvent draws;
// the caption takes the top.
constexpr int kFrame = 3;
constexpr QSize kClient{520, 354};
constexpr int kHelpContext = 1160;
constexpr int kColumn = 358;  // the controls beside the page preview
constexpr int kColumnWidth = 158;
constexpr double kInitialPreviewZoom = 0.28;

// y is the top of the field's row; 3 pixels more bring the text level with the field. The buddy
// gets the focus when the label's "&" shortcut is pressed.
QLabel* AddLabel(QWidget& parent, const char* name, const char* text, int y, QWidget* buddy) {
  auto* label = Named(new QLabel(QString::fromLatin1(text), &parent), name);
  label->move(kColumn, y + 3);
  label->adjustSize();
  label->setBuddy(buddy);
  return label;
}

QSpinBox* AddSpin(QWidget& parent, const char* name, int low, int high, QRect place) {
  auto* spin = Named(new QSpinBox(&parent), name);
  spin->setRange(low, high);
  spin->setGeometry(place);
  return spin;
}

// A group of radio buttons stacked in place; the first item gets id 0.
QGroupBox* AddChoice(QWidget& parent, const char* name, const char* title,
                     std::initializer_list<const char*> items, QRect place, QButtonGroup*& group) {
  auto* box = Named(new QGroupBox(QString::fromLatin1(title), &parent), name);
  box->setGeometry(place);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(6, 2, 2, 2);
  column->setSpacing(0);
  // Sets the caller's pointer. The box owns the group, so both go together.
  group = new QButtonGroup(box);
  int id = 0;
  for (const char* item : items) {
    auto* radio = new QRadioButton(QString::fromLatin1(item), box);
    column->addWidget(radio);
    // The ids follow the order of the items. AlignOf and the orientation code depend on them, so
    // reordering a list changes what a button means.
    group->addButton(radio, id++);
  }
  return box;
}

QPushButton* AddButton(QWidget& parent, const char* name, const char* text, QRect place) {
  auto* button = Named(new QPushButton(QString::fromLatin1(text), &parent), name);
  button->setGeometry(place);
  return button;
}

// The ids are those given by AddChoice: 0 is left or top, 2 is right or bottom. Id 1 and the -1 of
// a group with nothing checked both give the centre.
PrintAlign AlignOf(const QButtonGroup& group) {
  switch (group.checkedId()) {
    case 0:
      return PrintAlign::Start;
    case 2:
      return PrintAlign::End;
    default:
      return PrintAlign::Center;
  }
}

}  // namespace

// The order matters: the controls must exist before they are filled, and their connections are
// already live, so setValue() below also runs the matching slots. The program, document, printer
// and position are held by reference and must outlive the form.
TPrintForm::TPrintForm(Program& program, UDBuffer& document, QPrinter& printer,
                       PrintFormPosition& position, QWidget* owner)
    : QDialog(owner),
      units_(program.units),
      document_(document),
      printer_(printer),
      position_(position) {
  setObjectName(QStringLiteral("PrintForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("Print Image"));
  setProperty("HelpContext", kHelpContext);
  BuildControls();

  ApplySection(program.language, QStringLiteral("[PrintForm]"));
  // Taken from the window title only after the language section has been applied, so a title
  // changed there would appear in the caption too.
  Cap->SetApplicationName(windowTitle());
  const ImageWorkspace& workspace = program.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);

  setup_.headerFont = setup_.footerFont = font();
  setup_.fields.fileName = DocumentTitle(document_);
  // Read once, so "&d" and "&t" give the moment the dialog was opened, the same in every preview
  // and on the printed page.
  setup_.fields.when = QDateTime::currentDateTime();

  // The page has no margins beyond what the printer cannot reach.
  QPageLayout layout = printer_.pageLayout();
  // pageLayout() returns a copy, so the new margins count only once the layout is set back on the
  // printer.
  layout.setMargins(layout.minimumMargins());
  printer_.setPageLayout(layout);
  // Shows 28 in the field. The spin box starts at its minimum of 1, so this is a change and
  // ZoomChange passes 0.28 on to the preview.
  Zoom->setValue(qRound(kInitialPreviewZoom * 100));
  // A count outside the field's range is also corrected in the printer: 150 becomes 99, and
  // CopiesChange writes that back.
  Copies->setValue(std::clamp(printer_.copyCount(), 1, 99));
  // setChecked() does not emit idClicked, so reading the orientation from the printer does not set
  // it there again.
  OrientationItems->button(printer_.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0)
      ->setChecked(true);

  // Needs the final size for centring, which BuildControls has fixed by now.
  move(RememberedOrCentred(program.workspace, position_.at.x(), position_.at.y(), size()));
}

// Runs however the dialog was closed, so a cancelled one is remembered as well.
TPrintForm::~TPrintForm() { position_.at = pos(); }

void TPrintForm::BuildControls() {
  Cap = Named(new TMarsCaption(this), "Cap");
  Cap->SetBorderStyle(bsToolWindow);
  // The caption decides its own height; the client area starts on the row just below it, and the
  // form's height follows from both.
  const int captionBottom = Cap->Layout().caption.bottom() + 1;
  auto* client = Named(new QWidget(this), "Client");
  client->setGeometry(kFrame, captionBottom, kClient.width(), kClient.height());
  setFixedSize(kClient.width() + 2 * kFrame, captionBottom + kClient.height() + kFrame);

  PagePrinter1 = Named(new QPrintPreviewWidget(&printer_, client), "PagePrinter1");
  PagePrinter1->setGeometry(1, 1, 352, 352);
  PagePrinter1->setToolTip(QStringLiteral("Print Preview"));
  // The widget's default mode fits the page to its view, while the Zoom field needs a factor that
  // stays as set.
  PagePrinter1->setZoomMode(QPrintPreviewWidget::CustomZoom);
  connect(PagePrinter1, &QPrintPreviewWidget::paintRequested, this, &TPrintForm::PaintPage);

  Orientation = AddChoice(*client, "Orientation", "Page Orientation", {"P&ortrait", "&Landscape"},
                          {kColumn, 0, kColumnWidth, 62}, OrientationItems);
  Copies = AddSpin(*client, "Copies", 1, 99, {470, 68, 46, 22});
  AddLabel(*client, "CopiesLabel", "Number of C&opies", 68, Copies);
  HorizPos = AddChoice(*client, "HorizPos", "Horizontal", {"Left", "Center", "Right"},
                       {kColumn, 94, 78, 84}, HorizItems);
  VertPos = AddChoice(*client, "VertPos", "Vertical", {"Top", "Center", "Bottom"},
                      {kColumn + 80, 94, 78, 84}, VertItems);
  // The centre buttons and the zoom of 100 below repeat the defaults of PageSetup, so the first
  // preview agrees with the controls before ParamsChanged has run.
  HorizItems->button(1)->setChecked(true);
  VertItems->button(1)->setChecked(true);
  ImgZoom = AddSpin(*client, "ImgZoom", 1, 9999, {456, 184, 60, 22});
  ImgZoom->setValue(100);
  ImgZoomLabel = AddLabel(*client, "ImgZoomLabel", "Image &Zm [%]", 184, ImgZoom);
  Stretch2Fit = Named(new QCheckBox(QStringLiteral("&Stretch to Fit"), client), "Stretch2Fit");
  Stretch2Fit->setGeometry(kColumn, 208, kColumnWidth, 22);
  Header = Named(new QLineEdit(client), "Header");
  Header->setGeometry(398, 234, 92, 22);
  AddLabel(*client, "HeaderLabel", "H&dr", 234, Header);
  HdrFontBtn = AddButton(*client, "HdrFontBtn", "F", {494, 234, 22, 22});
  Footer = Named(new QLineEdit(client), "Footer");
  Footer->setGeometry(398, 260, 92, 22);
  AddLabel(*client, "FooterLabel", "&Fotr", 260, Footer);
  FtrFontBtn = AddButton(*client, "FtrFontBtn", "F", {494, 260, 22, 22});
  Zoom = AddSpin(*client, "Zoom", 1, 200, {466, 290, 50, 22});
  AddLabel(*client, "ZoomLabel", "Preview Zm [%]", 290, Zoom);
  PrintBtn = AddButton(*client, "PrintBtn", "&Print", {kColumn, 324, 50, 25});
  PrintBtn->setDefault(true);
  HelpBtn = AddButton(*client, "HelpBtn", "&Help", {kColumn + 54, 324, 50, 25});
  // HelpBtnClick calls ShowHelp without asking first, so the button is enabled only when the hub
  // has it.
  HelpBtn->setEnabled(units_.Has<op::ShowHelp>());
  CancelBtn = AddButton(*client, "CancelBtn", "&Cancel", {kColumn + 108, 324, 50, 25});

  // Connected after the starting values above are set, so building the form triggers no slot while
  // other controls are still missing.
  connect(Copies, &QSpinBox::valueChanged, this, &TPrintForm::CopiesChange);
  connect(OrientationItems, &QButtonGroup::idClicked, this, &TPrintForm::OrientationClick);
  connect(Header, &QLineEdit::textChanged, this, &TPrintForm::HeaderChange);
  connect(Footer, &QLineEdit::textChanged, this, &TPrintForm::FooterChange);
  // The text is stored at each keystroke but the page is redrawn only when editing ends, by Enter
  // or by leaving the field.
  connect(Header, &QLineEdit::editingFinished, this, &TPrintForm::ParamsChanged);
  connect(Footer, &QLineEdit::editingFinished, this, &TPrintForm::ParamsChanged);
  connect(HorizItems, &QButtonGroup::idClicked, this, &TPrintForm::ParamsChanged);
  connect(VertItems, &QButtonGroup::idClicked, this, &TPrintForm::ParamsChanged);
  connect(ImgZoom, &QSpinBox::valueChanged, this, &TPrintForm::ParamsChanged);
  connect(HdrFontBtn, &QPushButton::clicked, this, &TPrintForm::HdrFontBtnClick);
  connect(FtrFontBtn, &QPushButton::clicked, this, &TPrintForm::FtrFontBtnClick);
  connect(Zoom, &QSpinBox::valueChanged, this, &TPrintForm::ZoomChange);
  connect(Stretch2Fit, &QCheckBox::clicked, this, &TPrintForm::Stretch2FitClick);
  connect(PrintBtn, &QPushButton::clicked, this, &TPrintForm::PrintBtnClick);
  connect(HelpBtn, &QPushButton::clicked, this, &TPrintForm::HelpBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &TPrintForm::CancelBtnClick);
}

// The count is kept in the shared printer, not in setup_, so the next dialog starts with it.
void TPrintForm::CopiesChange() { printer_.setCopyCount(Copies->value()); }

// The orientation also lives in the printer. The preview widget uses that same printer, so a
// redraw is enough to show the turned page.
void TPrintForm::OrientationClick() {
  printer_.setPageOrientation(OrientationItems->checkedId() == 1 ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait);
  RenderPrintPage();
}

void TPrintForm::HeaderChange() { setup_.header = Header->text(); }

void TPrintForm::FooterChange() { setup_.footer = Footer->text(); }

// Reads all of its controls whichever one changed, so one slot can serve the position buttons, the
// zoom and the finished header and footer texts.
void TPrintForm::ParamsChanged() {
  setup_.horizontal = AlignOf(*HorizItems);
  setup_.vertical = AlignOf(*VertItems);
  setup_.zoomPercent = ImgZoom->value();
  RenderPrintPage();
}

void TPrintForm::HdrFontBtnClick() {
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, setup_.headerFont, this);
  // getFont() returns a font even when cancelled; only the flag tells whether to take it.
  if (!chosen) return;
  setup_.headerFont = font;
  RenderPrintPage();
}

void TPrintForm::FtrFontBtnClick() {
  bool chosen = false;
  const QFont font = QFontDialog::getFont(&chosen, setup_.footerFont, this);
  if (!chosen) return;
  setup_.footerFont = font;
  RenderPrintPage();
}

// Scales the view alone: 28 becomes a factor of 0.28. The printed page does not depend on it, so
// setup_ is left as it is.
void TPrintForm::ZoomChange() { PagePrinter1->setZoomFactor(Zoom->value() / 100.0); }

void TPrintForm::Stretch2FitClick() {
  setup_.stretchToFit = Stretch2Fit->isChecked();
  // The zoom is only disabled, not cleared, so its value applies again once stretching is switched
  // off.
  ImgZoom->setEnabled(!setup_.stretchToFit);
  ImgZoomLabel->setEnabled(!setup_.stretchToFit);
  RenderPrintPage();
}

// This member hides the free function of the same name, which is why the drawing calls need the
// leading "::".
void TPrintForm::RenderPrintPage() { PagePrinter1->updatePreview(); }

void TPrintForm::PaintPage(QPrinter* printer) {
  // Without memory for the copy the preview stays blank; printing then says why.
  QPainter painter(printer);
  ::RenderPrintPage(painter, *printer, document_, setup_);
}

// Output to a real printer needs no file and passes at once. For a PDF the chosen name is kept in
// the shared printer, so it is the proposal even in a later dialog.
bool TPrintForm::ChooseOutputFile() {
  if (printer_.outputFormat() != QPrinter::PdfFormat) return true;
  // Asked at every print, starting from the last file, so that a second print never
  // replaces the first one without a question.
  QString proposed = printer_.outputFileName();
  // The first proposal takes the image's name without its last suffix: "photo.old.png" gives
  // "photo.old.pdf" in the documents folder, and an empty stem gives "image.pdf".
  if (proposed.isEmpty()) {
    const QString stem = QFileInfo(setup_.fields.fileName).completeBaseName();
    proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
               QLatin1Char('/') + (stem.isEmpty() ? QStringLiteral("image") : stem) +
               QStringLiteral(".pdf");
  }
  QFileDialog dialog(this, windowTitle(), QFileInfo(proposed).absolutePath(),
                     QStringLiteral("PDF (*.pdf)"));
  dialog.setObjectName(QStringLiteral("PdfFileDlg"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // Added to a name typed without a suffix, so "scan" is saved as "scan.pdf".
  dialog.setDefaultSuffix(QStringLiteral("pdf"));
  dialog.selectFile(QFileInfo(proposed).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  printer_.setOutputFileName(dialog.selectedFiles().first());
  return true;
}

// The file name must be set before painter.begin(), which opens the output. Each way out before
// accept() leaves the dialog open with its settings, so the user can try again.
void TPrintForm::PrintBtnClick() {
  ParamsChanged();
  if (!ChooseOutputFile()) return;
  QPainter painter;
  if (!painter.begin(&printer_)) {
    ShowMessageByKey(QStringLiteral("ErrPrn"), QStringLiteral("Err"), MessageKind::Warning);
    return;
  }
  // A PDF file, or a printer that cannot make copies itself, gets one page per copy.
  const bool ownCopies =
      printer_.outputFormat() == QPrinter::PdfFormat || !printer_.supportsMultipleCopies();
  // With 3 copies, a PDF gets three passes and so three pages. A printer that makes copies itself
  // gets one pass and repeats it by the count that CopiesChange stored.
  const int copies = ownCopies ? std::max(1, Copies->value()) : 1;
  bool drawn = true;
  for (int copy = 0; copy < copies && drawn; ++copy) {
    // begin() has already opened the first page, so only later copies need a new one.
    if (copy > 0) printer_.newPage();
    drawn = ::RenderPrintPage(painter, printer_, document_, setup_);
  }
  // Ended before the message or accept(), so the output is finished while the dialog is still
  // open.
  painter.end();
  if (!drawn) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    return;
  }
  accept();
}

void TPrintForm::CancelBtnClick() { reject(); }

void TPrintForm::HelpBtnClick() { units_.Call<op::ShowHelp>(kHelpContext); }

void TPrintForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Goes through the button, so Escape and a click on Cancel take the same path.
    CancelBtn->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TPrintForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}
