// Printing: the placement arithmetic, the header and footer fields, pages printed to PDF
// (the file asked for at each print, copies, header and footer lines) and read back with
// poppler's tools, and the full-screen preview.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <vector>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "print/pagefields.h"
#include "print/prevfrm.h"
#include "print/printfrm.h"
#include "print/printplacement.h"
#include "shell/program.h"
#include "support/qt_app.h"

namespace {

struct PlacementCase {
  PrintRequest request;
  PrintPlacement expected;
};

PrintRequest Request(int imageW, int imageH, PrintAlign h = PrintAlign::Center,
                     PrintAlign v = PrintAlign::Center, bool stretch = false, int zoom = 100) {
  PrintRequest r;
  r.printableWidth = 2400;
  r.printableHeight = 3400;
  r.imageWidth = imageW;
  r.imageHeight = imageH;
  r.horizontal = h;
  r.vertical = v;
  r.stretchToFit = stretch;
  r.zoomPercent = zoom;
  return r;
}

TEST(ComputePrintPlacement, SizesAndPositions) {
  using A = PrintAlign;
  const std::vector<PlacementCase> cases = {
      // 3 dots per pixel at 100 %, one less than the exact size, centred by default
      {Request(100, 100), {1050, 1550, 299, 299}},
      {Request(100, 100, A::Start, A::Start), {0, 0, 299, 299}},
      {Request(100, 100, A::End, A::Start), {2101, 0, 299, 299}},
      {Request(100, 100, A::Start, A::Center), {0, 1550, 299, 299}},
      {Request(100, 100, A::End, A::End), {2101, 3101, 299, 299}},
      {Request(100, 100, A::Center, A::End), {1050, 3101, 299, 299}},
      {Request(101, 51, A::Center, A::Center, false, 50), {1125, 1662, 150, 75}},
      // stretch: the width is reached first for a wide image, the height for a tall one
      {Request(1200, 100, A::Start, A::Start, true), {0, 0, 2399, 199}},
      {Request(100, 1700, A::Center, A::Start, true), {1100, 0, 199, 3399}},
      // an image that would vanish keeps one dot
      {Request(1, 1, A::Start, A::Start, false, 1), {0, 0, 1, 1}},
  };
  for (const PlacementCase& c : cases) {
    const PrintPlacement p = ComputePrintPlacement(c.request);
    EXPECT_EQ(p.x, c.expected.x) << c.request.imageWidth << " x " << c.request.imageHeight;
    EXPECT_EQ(p.y, c.expected.y) << c.request.imageWidth << " x " << c.request.imageHeight;
    EXPECT_EQ(p.width, c.expected.width) << c.request.imageWidth;
    EXPECT_EQ(p.height, c.expected.height) << c.request.imageHeight;
  }
}

TEST(ExpandPageFields, FieldsAndLiterals) {
  PageFieldValues values;
  values.fileName = QStringLiteral("photo.png");
  values.page = 2;
  values.pages = 3;
  EXPECT_EQ(ExpandPageFields(QStringLiteral("&f: page &p of &n"), values),
            QStringLiteral("photo.png: page 2 of 3"));
  EXPECT_EQ(ExpandPageFields(QStringLiteral("R&&D &x&"), values), QStringLiteral("R&D x&"));
  EXPECT_EQ(ExpandPageFields(QString(), values), QString());
}

struct PreviewCase {
  QSize screen, image;
  int zoom;
  QRect shown;
};

TEST(ComputePreviewPlacement, NeverEnlargesAndCentres) {
  const std::vector<PreviewCase> cases = {
      {{800, 600}, {100, 50}, 10000, {350, 275, 100, 50}},
      {{800, 600}, {1600, 600}, 5000, {0, 150, 800, 300}},
      {{800, 600}, {400, 1200}, 5000, {300, 0, 200, 600}},
      {{800, 600}, {100000, 1}, 80, {0, 299, 800, 1}},
  };
  for (const PreviewCase& c : cases) {
    const PreviewPlacement p = ComputePreviewPlacement(c.screen, c.image);
    EXPECT_EQ(p.zoom, c.zoom) << c.image.width();
    EXPECT_EQ(p.shown, c.shown) << c.image.width();
  }
}

// A document whose left half is red and right half blue, with flag bytes in every word.
void FillHalves(UDBuffer& doc, int width, int height) {
  doc.Alloc({width, height});
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      doc.At(x, y) =
          (x < width / 2 ? 0x00FF0000u : 0x000000FFu) | ((x + y) % 3 == 0 ? 0x04000000u : 0);
}

std::vector<uint32_t> Words(const UDBuffer& doc) {
  std::vector<uint32_t> words;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) words.push_back(doc.At(x, y));
  return words;
}

bool RunTool(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return false;
  if (output) *output = process.readAllStandardOutput();
  return true;
}

// Plays the user's part in the PDF file dialog of each print: records the name it proposes,
// then types the next name (a bare name lands in the proposed folder) and confirms, or
// cancels when there is none left.
class PdfFileUser {
 public:
  explicit PdfFileUser(QStringList names) : names_(std::move(names)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
    timer_.start(5);
  }
  const QStringList& proposed() const { return proposed_; }

 private:
  void Act() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->objectName() != "PdfFileDlg") return;
    proposed_ << dialog->selectedFiles().value(0);
    if (names_.isEmpty()) {
      dialog->reject();
      return;
    }
    const QString name = names_.takeFirst();
    dialog->selectFile(name);
    // selectFile leaves the name box alone while it has the focus: type as the user does.
    if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      box->setText(name);
    QMetaObject::invokeMethod(dialog, "accept");
  }
  QStringList names_, proposed_;
  QTimer timer_;
};

class PrintToPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setResolution(300);
    printer_.setPageSize(QPageSize(QPageSize::A4));
    printer_.setOutputFileName(dir_.filePath(QStringLiteral("page.pdf")));
  }
  QImage Rasterise(int page = 1) {
    const QString stem = dir_.filePath(QStringLiteral("page"));
    if (!RunTool(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                  QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                  QString::number(page), QStringLiteral("-singlefile"), printer_.outputFileName(),
                  stem}))
      return {};
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
  }
  // Prints with the Print button, confirming the PDF file the dialog proposes.
  void Print(TPrintForm& form) {
    PdfFileUser user({QFileInfo(printer_.outputFileName()).fileName()});
    form.PrintBtn->click();
  }

  const bool appStarted_ = (TestApp(), true);  // QPrinter needs the application
  QTemporaryDir dir_;
  Program program_;
  QPrinter printer_{QPrinter::HighResolution};
  PrintFormPosition position_;
};

// The bounding box of the pixels that are neither white nor grey text.
QRect InkOfColour(const QImage& page, QRgb colour) {
  QRect box;
  for (int y = 0; y < page.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = row[x];
      if (std::abs(qRed(p) - qRed(colour)) < 40 && std::abs(qGreen(p) - qGreen(colour)) < 40 &&
          std::abs(qBlue(p) - qBlue(colour)) < 40)
        box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

TEST_F(PrintToPdf, PageShowsTheImageWhereAndHowLargeItBelongsWithHeaderAndFooter) {
  UDBuffer doc;
  FillHalves(doc, 101, 51);  // odd width: rows of 24-bit pixels need padding
  doc.fileName = QStringLiteral("/tmp/halves.png");
  const std::vector<uint32_t> before = Words(doc);
  {
    TPrintForm form(program_, doc, printer_, position_);
    form.Header->setText(QStringLiteral("Head &f"));
    form.Footer->setText(QStringLiteral("Foot &p of &n"));
    Print(form);
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Words(doc), before) << "printing changed the image";

  const QImage page = Rasterise();
  ASSERT_FALSE(page.isNull()) << "pdftoppm failed";
  // A4 at 300 dpi; the PDF has no unprintable margin.
  const QRect red = InkOfColour(page, qRgb(255, 0, 0)), blue = InkOfColour(page, qRgb(0, 0, 255));
  const QRect image = red | blue;
  EXPECT_NEAR(image.width(), 101 * 3 - 1, 2);
  EXPECT_NEAR(image.height(), 51 * 3 - 1, 2);
  EXPECT_NEAR(image.center().x(), page.width() / 2, 3);
  EXPECT_NEAR(image.center().y(), page.height() / 2, 3);
  EXPECT_NEAR(red.width(), 50 * 3, 5);  // pixels 0..49 red, 50..100 blue
  EXPECT_LT(red.right(), blue.left());

  QByteArray text;
  ASSERT_TRUE(RunTool(QStringLiteral("pdftotext"), {printer_.outputFileName(), QStringLiteral("-")},
                      &text));
  EXPECT_TRUE(text.contains("Head /tmp/halves.png")) << text.constData();
  EXPECT_TRUE(text.contains("Foot 1 of 1")) << text.constData();
}

TEST_F(PrintToPdf, StretchFillsTheWidthAndDisablesTheZoom) {
  UDBuffer doc;
  FillHalves(doc, 40, 10);
  TPrintForm form(program_, doc, printer_, position_);
  form.Stretch2Fit->click();
  EXPECT_FALSE(form.ImgZoom->isEnabled());
  EXPECT_FALSE(form.ImgZoomLabel->isEnabled());
  form.HorizItems->button(0)->click();
  form.VertItems->button(0)->click();
  Print(form);
  const QImage page = Rasterise();
  ASSERT_FALSE(page.isNull());
  const QRect image = InkOfColour(page, qRgb(255, 0, 0)) | InkOfColour(page, qRgb(0, 0, 255));
  EXPECT_LE(image.left(), 1);
  EXPECT_LE(image.top(), 1);
  EXPECT_GE(image.width(), page.width() - 3);
  EXPECT_NEAR(image.height(), page.width() / 4, 3);
}

// The bounding box of the dark grey and black pixels: the header's and footer's text.
QRect TextInk(const QImage& page) {
  QRect box;
  for (int y = 0; y < page.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    for (int x = 0; x < page.width(); ++x)
      if (qRed(row[x]) < 100 && qGreen(row[x]) < 100 && qBlue(row[x]) < 100)
        box |= QRect(x, y, 1, 1);
  }
  return box;
}

TEST_F(PrintToPdf, HeaderAndFooterHaveLinesOfTheirOwnAboveAndBelowThePicture) {
  UDBuffer doc;
  FillHalves(doc, 20, 400);  // stretched, it reaches from the header to the footer
  TPrintForm form(program_, doc, printer_, position_);
  QFont big = form.font();
  big.setPointSize(28);
  form.Header->setText(QStringLiteral("HEADER"));
  form.Footer->setText(QStringLiteral("FOOTER"));
  form.Stretch2Fit->click();
  // Their fonts as the font buttons set them.
  for (QPushButton* button : {form.HdrFontBtn, form.FtrFontBtn}) {
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) {
        dialog->setCurrentFont(big);
        dialog->accept();
      }
    });
    button->click();
  }
  ASSERT_EQ(form.Setup().headerFont.pointSize(), 28);
  ASSERT_EQ(form.Setup().footerFont.pointSize(), 28);
  Print(form);

  const QImage page = Rasterise();
  ASSERT_FALSE(page.isNull());
  const QRect image = InkOfColour(page, qRgb(255, 0, 0)) | InkOfColour(page, qRgb(0, 0, 255));
  const QRect above = TextInk(page.copy(0, 0, page.width(), image.top()));
  const QRect below =
      TextInk(page.copy(0, image.bottom() + 1, page.width(), page.height() - image.bottom() - 1));
  ASSERT_FALSE(above.isEmpty()) << "no header above the picture";
  ASSERT_FALSE(below.isEmpty()) << "no footer below the picture";
  // Text of 28 points at 300 dots per inch is about 117 dots high; a line of it more.
  EXPECT_GT(above.height(), 60);
  EXPECT_GT(below.height(), 60);
  EXPECT_GT(image.top(), 117);
  EXPECT_LT(image.bottom(), page.height() - 117);
  // Stretched, the picture fills what the two lines leave.
  const int lines = QFontMetrics(form.Setup().headerFont, &printer_).height() +
                    QFontMetrics(form.Setup().footerFont, &printer_).height();
  EXPECT_NEAR(image.top() + (page.height() - 1 - image.bottom()), lines, 4);
}

TEST_F(PrintToPdf, EachPrintAsksForItsFileAndNeverReplacesOneWithoutAsking) {
  UDBuffer doc;
  FillHalves(doc, 10, 10);
  const QString first = dir_.filePath(QStringLiteral("first.pdf"));
  {
    PdfFileUser user({QStringLiteral("first")});  // the extension comes with the type
    TPrintForm form(program_, doc, printer_, position_);
    form.PrintBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(user.proposed().size(), 1);
  }
  ASSERT_TRUE(QFileInfo::exists(first));
  QFile file(first);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray printed = file.readAll();
  file.close();

  // The second print proposes the first file; keeping it asks, and the answer No leaves
  // the dialog open for another name.
  MessageBoxResponder refuse(QMessageBox::No);
  PdfFileUser user({QStringLiteral("first.pdf"), QStringLiteral("second.pdf")});
  TPrintForm form(program_, doc, printer_, position_);
  form.PrintBtn->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  ASSERT_EQ(user.proposed().size(), 2);
  EXPECT_EQ(user.proposed()[0], first);
  EXPECT_EQ(refuse.shown().size(), 1u);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), printed);
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("second.pdf"))));
}

TEST_F(PrintToPdf, NumberOfCopiesPrintsThatManyPages) {
  UDBuffer doc;
  FillHalves(doc, 10, 10);
  TPrintForm form(program_, doc, printer_, position_);
  form.Copies->setValue(3);
  Print(form);
  QByteArray info;
  ASSERT_TRUE(RunTool(QStringLiteral("pdfinfo"), {printer_.outputFileName()}, &info));
  EXPECT_TRUE(QString::fromUtf8(info).contains(QRegularExpression("Pages: +3\\n")))
      << info.constData();
  for (int page = 1; page <= 3; ++page) {
    const QImage image = Rasterise(page);
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(InkOfColour(image, qRgb(255, 0, 0)).isEmpty()) << page;
    EXPECT_FALSE(InkOfColour(image, qRgb(0, 0, 255)).isEmpty()) << page;
  }
}

TEST(PreviewForm, ShowsTheImageCentredOnBlackAtMostFullSize) {
  TestApp();
  UDBuffer doc;
  doc.Alloc({40, 20});
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) doc.At(x, y) = 0x00FFFF00;  // yellow
  TPreviewForm form(doc, QRect(0, 0, 200, 100));
  form.show();
  EXPECT_EQ(form.Buffer1->geometry(), QRect(80, 40, 40, 20));
  const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(195, 95), qRgb(0, 0, 0));
  EXPECT_EQ(shot.pixel(100, 50), qRgb(255, 255, 0));
  EXPECT_EQ(shot.pixel(79, 50), qRgb(0, 0, 0));
}

}  // namespace
