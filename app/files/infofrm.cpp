/*
 * Shows a modal panel with the active document's name, dimensions, file size and date, and counts
 * its colours on request. The constructor builds the controls, applies the language texts, then
 * fills in the values and fixes the final size, an order the layout depends on. The panel's
 * position lives in an InfoFormPlace outside the form: it is read on opening and written back on
 * deactivation or hiding, so the next opening finds it.
 */
#include "files/infofrm.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <qdrawutil.h>

#include "comps/filelbl.h"
#include "comps/marscap.h"
#include "document/p_udbuf.h"
#include "files/countcolors.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/screencenter.h"


namespace {

constexpr int kFrame = 3;  // the dialog frame the caption bar sits inside
constexpr int kClientWidth = 262;
constexpr int kHelpContext = 1300;
constexpr int kIndent = 16;  // the fields under their section header
constexpr int kRowStep = 18;
constexpr QSize kButtonSize{75, 25};
// Only x and the size are final; the y of 0 is shifted to the row when the button is made. The
// label beside it is 180 - 16 = 164 wide and so ends where the button starts.
constexpr QRect kCountButton{180, 0, 72, 23};  // beside the colour count's row

QLabel* AddLabel(QWidget& client, const char* name, const char* text, QPoint at, int width) {
  auto* label = new QLabel(QString::fromLatin1(text), &client);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(at.x(), at.y(), width, label->sizeHint().height());
  return label;
}

QPushButton* AddButton(QWidget& client, const char* name, const char* text, const char* hint,
                       QRect place) {
  auto* button = new QPushButton(QString::fromLatin1(text), &client);
  button->setObjectName(QLatin1String(name));
  if (hint) button->setToolTip(QString::fromLatin1(hint));
  button->setGeometry(place);
  return button;
}

QLabel* AddHeader(QWidget& client, const char* name, const char* text, int y) {
  QLabel* header = AddLabel(client, name, text, {8, y}, kClientWidth - 16);
  QFont bold = header->font();
  bold.setBold(true);
  header->setFont(bold);
  return header;
}

// "Key: value" with the key translated.
QString Field(const char* key, const QString& value) {
  return Translate(QLatin1String(key)) + QStringLiteral(": ") + value;
}

}  // namespace

// Keeps references to document and place, so both must outlive the form.
TInfoForm::TInfoForm(Program& program, UDBuffer& document, InfoFormPlace& place,
                     QWidget* owner)
    : QDialog(owner), units_(program.units), document_(document), place_(place) {
  setObjectName(QStringLiteral("InfoForm"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QStringLiteral("Information"));
  setProperty("HelpContext", kHelpContext);

  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsToolWindow);
  const int captionBottom = Cap->Layout().caption.bottom() + 1;

  Client = new QWidget(this);
  Client->setObjectName(QStringLiteral("Client"));
  QWidget& client = *Client;
  const int fieldWidth = kClientWidth - kIndent - 8;
  ImgHeader = AddHeader(client, "ImgHeader", "IMAGE", 6);
  // Width 0 is provisional: the label is measured once its translated text is known.
  Name = AddLabel(client, "Name", "Name:", {kIndent, 6 + kRowStep + 2}, 0);
  ImageName = new TFileLabel(&client);
  ImageName->setObjectName(QStringLiteral("ImageName"));
  ImageName->SetDirection(drFromRight);
  ImageDim = AddLabel(client, "ImageDim", "", {kIndent, Name->y() + kRowStep}, fieldWidth);
  ImageCol = AddLabel(client, "ImageCol", "", {kIndent, ImageDim->y() + kRowStep},
                      kCountButton.left() - kIndent);
  ImgColCnt = AddButton(client, "ImgColCnt", "Count", "Count Colors in the Image",
                        kCountButton.translated(0, ImageCol->y() - 4));
  ImageSize = AddLabel(client, "ImageSize", "", {kIndent, ImageCol->y() + kRowStep}, fieldWidth);
  ImageDate = AddLabel(client, "ImageDate", "", {kIndent, ImageSize->y() + kRowStep}, fieldWidth);

  BrshHeader = AddHeader(client, "BrshHeader", "BRUSH", ImageDate->y() + kRowStep + 6);
  BrushDim =
      AddLabel(client, "BrushDim", "", {kIndent, BrshHeader->y() + kRowStep + 2}, fieldWidth);
  BrushCol = AddLabel(client, "BrushCol", "", {kIndent, BrushDim->y() + kRowStep},
                      kCountButton.left() - kIndent);
  BrshColCnt = AddButton(client, "BrshColCnt", "Count", nullptr,
                         kCountButton.translated(0, BrushCol->y() - 4));

  // Centres the pair: (262 - 150 - 12) / 2 = 50, so Ok starts at 50, Help at 137, and 50 remain on
  // the right.
  const int buttonsLeft = (kClientWidth - 2 * kButtonSize.width() - 12) / 2;
  OkBtn = AddButton(client, "OkBtn", "&Ok", "Close Panel", {QPoint(buttonsLeft, 0), kButtonSize});
  OkBtn->setDefault(true);
  HelpBtn = AddButton(client, "HelpBtn", "&Help", nullptr,
                      {QPoint(buttonsLeft + kButtonSize.width() + 12, 0), kButtonSize});
  // HelpBtnClick calls the help unit without checking for it, so the button is enabled only when
  // that unit is there.
  HelpBtn->setEnabled(units_.Has<op::ShowHelp>());
  connect(ImgColCnt, &QPushButton::clicked, this, &TInfoForm::ImgColCntClick);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(HelpBtn, &QPushButton::clicked, this, &TInfoForm::HelpBtnClick);

  // Comes after the controls exist and before the title goes to Cap and Name is measured, so that
  // both use the translated texts.
  ApplySection(program.language, QStringLiteral("[InfoForm]"));
  Cap->SetApplicationName(windowTitle());
  const ImageWorkspace& workspace = program.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);

  Name->adjustSize();
  const int nameLeft = Name->x() + Name->width() + 4;
  // The file name gets what the translated label leaves, up to 8 pixels from the edge; max keeps a
  // long label from making the width negative.
  ImageName->setGeometry(nameLeft, Name->y(), std::max(0, kClientWidth - 8 - nameLeft),
                         Name->height());
  ImageName->SetFileName(DocumentTitle(document_));
  ImageDim->setText(
      Field("Dims", QStringLiteral("%1 x %2").arg(document_.Width()).arg(document_.Height())));
  // Counting walks the whole image, so it waits for the Count button; until then a dash is shown.
  ImageCol->setText(Field("ColNum", QStringLiteral("-")));
  FillFileFields();

  // The brush section stays hidden, and the buttons move up to sit below the image section. The
  // casts give the braced list one element type.
  for (QWidget* field : {static_cast<QWidget*>(BrshHeader), static_cast<QWidget*>(BrushDim),
                         static_cast<QWidget*>(BrushCol), static_cast<QWidget*>(BrshColCnt)})
    field->hide();
  const int buttonsTop = ImageDate->y() + ImageDate->height() + 16;
  OkBtn->move(OkBtn->x(), buttonsTop);
  HelpBtn->move(HelpBtn->x(), buttonsTop);
  Client->setGeometry(kFrame, captionBottom, kClientWidth, buttonsTop + kButtonSize.height() + 4);
  setFixedSize(kClientWidth + 2 * kFrame, captionBottom + Client->height() + kFrame);

  // Needs the final size(), so it must follow setFixedSize.
  move(RememberedOrCentred(program.workspace, place_.left, place_.top, size()));
  OkBtn->setFocus();
}

// A document without a file name, or whose file is gone, shows dashes for both size and date.
void TInfoForm::FillFileFields() {
  const QFileInfo file(document_.fileName);
  if (document_.fileName.isEmpty() || !file.exists()) {
    ImageSize->setText(Field("SizeInB", QStringLiteral("-")));
    ImageDate->setText(Field("Date", QStringLiteral("-")));
    return;
  }
  ImageSize->setText(Field("SizeInB", QString::number(file.size())));
  ImageDate->setText(
      Field("Date", file.lastModified().toString(QStringLiteral("MM/dd/yyyy HH:mm"))));
}

// Counts on the calling thread, so the panel does not respond until it ends; the wait cursor
// covers that time.
void TInfoForm::ImgColCntClick() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int64_t colours = CountImageColors(document_);
  QApplication::restoreOverrideCursor();
  // A count of 0 also means the bit set could not be allocated, so it is shown as unknown.
  ImageCol->setText(Field("ColNum", colours == 0 ? QStringLiteral("-") : QString::number(colours)));
}

// Can run more than once per closing, by deactivation and then by hiding; it just stores the
// current position again.
void TInfoForm::FormDeactivate() {
  place_.left = x();
  place_.top = y();
}

// Escape goes through the Ok button, so the dialog ends as accepted, where QDialog's own handling
// would reject it.
void TInfoForm::FormKeyDown(QKeyEvent& event) {
  if (event.key() != Qt::Key_Escape) return;
  OkBtn->click();
  event.accept();
}

void TInfoForm::HelpBtnClick() { units_.Call<op::ShowHelp>(kHelpContext); }

// Only takes note of the deactivation; the event still goes on to QDialog.
bool TInfoForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) FormDeactivate();
  return QDialog::event(event);
}

// Closing the panel deactivates it as well, also where the window system reports no
// activation change for a window that goes away.
void TInfoForm::hideEvent(QHideEvent* event) {
  FormDeactivate();
  QDialog::hideEvent(event);
}

// Key events arrive marked as accepted, so the mark is cleared first; afterwards it tells whether
// FormKeyDown used the key. Other keys go to QDialog, which lets Enter press the default button.
void TInfoForm::keyPressEvent(QKeyEvent* event) {
  event->ignore();
  FormKeyDown(*event);
  if (!event->isAccepted()) QDialog::keyPressEvent(event);
}

// The window is frameless, so the raised border in the kFrame margin is drawn here.
void TInfoForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
}

// Does nothing without an active document. exec returns only when the panel closes, so the form
// can live on the stack.
void Info1Click(Program& program, InfoFormPlace& place) {
  if (program.workspace.ActiveBuffer == nullptr) return;
  TInfoForm form(program, *program.workspace.ActiveBuffer, place, program.mainForm);
  form.exec();
}

void InstallInfoCommand(Program& program) {
  // The command's lambda shares ownership of the place, which keeps the position from one opening
  // to the next for as long as the command exists.
  auto place = std::make_shared<InfoFormPlace>();
  program.units.Command(Cmd::Info1, [&program, place] { Info1Click(program, *place); });
}
