// The image information panel (offscreen): its fields for untitled, saved and deleted
// images, the colour count, the layout rules, where it opens, its keys and buttons, and
// the Info command of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "comps/filelbl.h"
#include "comps/marscap.h"
#include "document/p_udbuf.h"
#include "files/infofrm.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/qt_app.h"
#include "support/program_setup.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/screencenter.h"

using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Drives the information panel against a fresh program, a small image and an empty remembered
// position for each test. The tests set the fixture's state first and then build TInfoForm,
// because the form takes its captions, file details, position and help state as it is built. A
// change to the file or the program is therefore checked with a new form. The place is handed to
// each form by the fixture, so one form can leave its position there for the next.
class InfoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The expected texts are the English ones, so the language has to be loaded before a form is
    // built. A failure here ends SetUp and the test body is not run.
    ASSERT_TRUE(LoadLanguageFile(program_.language, BuiltProgramDir(), QStringLiteral("English")));
    document_.Alloc(Pair<int>(3, 2));
    document_.untitledNo = 4;
    // Six pixels with four different colours once the top byte is ignored: red and green occur
    // twice, blue and white once. Comparing all 32 bits would give five, since the two reds differ
    // in their top byte.
    const uint32_t pixels[6] = {0x01FF0000, 0x0000FF00, 0x040000FF,
                                0x00FF0000, 0x02FFFFFF, 0x0000FF00};
    // Fills row by row: i = 4 lands in column 1, row 1.
    for (int i = 0; i < 6; ++i) document_.At(i % 3, i / 3) = pixels[i];
  }
  static QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

  Program program_;
  UDBuffer document_;
  InfoFormPlace place_;
};

TEST_F(InfoFormTest, UntitledImage) {
  TInfoForm form(program_, document_, place_);
  EXPECT_EQ(form.windowTitle(), "Information");
  EXPECT_EQ(form.Cap->ApplicationName(), "Information");
  EXPECT_EQ(form.ImgColCnt->toolTip(), "Count Colors in the Image");
  EXPECT_EQ(form.OkBtn->toolTip(), "Close Panel");
  EXPECT_EQ(form.property("HelpContext").toInt(), 1300);
  EXPECT_EQ(form.ImageName->FileName(), "Untitled 4");
  EXPECT_EQ(form.ImageDim->text(), "Dimensions: 3 x 2");
  EXPECT_EQ(form.ImageCol->text(), "Colours: -");
  EXPECT_EQ(form.ImageSize->text(), "Size in bytes: -");
  EXPECT_EQ(form.ImageDate->text(), "Modified: -");
}

TEST_F(InfoFormTest, SavedAndDeletedFiles) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("picture.png"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    // The bytes must reach the file before its time is set, or a later write would replace that
    // time with the current one.
    ASSERT_TRUE(file.flush());
    // The 59 seconds show that the panel cuts the time to 17:06 and does not round it up to 17:07.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(17, 6, 59)),
                                 QFileDevice::FileModificationTime));
  }
  document_.fileName = path;
  {
    TInfoForm form(program_, document_, place_);
    EXPECT_EQ(form.ImageName->FileName(), path);
    EXPECT_EQ(form.ImageSize->text(), "Size in bytes: 1234");
    EXPECT_EQ(form.ImageDate->text(), "Modified: 03/04/2021 17:06");
  }
  // The document keeps its file name while the file is gone, so the new form must fall back to
  // dashes.
  QFile::remove(path);
  TInfoForm form(program_, document_, place_);
  EXPECT_EQ(form.ImageSize->text(), "Size in bytes: -");
  EXPECT_EQ(form.ImageDate->text(), "Modified: -");
}

TEST_F(InfoFormTest, CountsColoursOnRequest) {
  TInfoForm form(program_, document_, place_);
  form.ImgColCnt->click();
  EXPECT_EQ(form.ImageCol->text(), "Colours: 4");
  UDBuffer empty;
  TInfoForm emptyForm(program_, empty, place_);
  // Calls the handler directly, so it runs whatever the button's state: a disabled button would
  // ignore click(). An image without pixels keeps the dash instead of showing 0.
  emptyForm.ImgColCntClick();
  EXPECT_EQ(emptyForm.ImageCol->text(), "Colours: -");
}

TEST_F(InfoFormTest, Layout) {
  TInfoForm form(program_, document_, place_);
  for (QWidget* hidden :
       {static_cast<QWidget*>(form.BrshHeader), static_cast<QWidget*>(form.BrushDim),
        static_cast<QWidget*>(form.BrushCol), static_cast<QWidget*>(form.BrshColCnt)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  const int dateBottom = form.ImageDate->y() + form.ImageDate->height();
  EXPECT_EQ(form.OkBtn->y(), dateBottom + 16);
  EXPECT_EQ(form.HelpBtn->y(), dateBottom + 16);
  EXPECT_EQ(form.Client->width(), 262);
  EXPECT_EQ(form.Client->height(), form.OkBtn->y() + form.OkBtn->height() + 4);
  EXPECT_EQ(form.ImageName->x(), form.Name->x() + form.Name->width() + 4);
  // QRect::bottom() is the last row inside the rectangle, y + height - 1, hence the strict
  // comparison.
  EXPECT_TRUE(form.Client->geometry().bottom() < form.height());
  EXPECT_EQ(form.ImageName->Direction(), drFromRight);
}

struct PositionCase {
  QRect work;
  QSize panel;
  QPoint expected;
};

TEST(CentredPanelPosition, CentresAndKeepsInsideTheWorkArea) {
  // Each coordinate is the area's corner plus half the spare room, never less than the corner.
  // First case: (800 - 268) / 2 = 266 and (600 - 200) / 2 = 200. Last case: 10 + (200 - 300) / 2
  // would be -40, so x is held at 10.
  const PositionCase cases[] = {
      {{0, 0, 800, 600}, {268, 200}, {266, 200}},
      {{0, 0, 801, 601}, {268, 200}, {266, 200}},     // halves truncate
      {{100, 40, 800, 600}, {268, 200}, {366, 240}},  // the work area's own corner
      {{10, 20, 200, 100}, {300, 150}, {10, 20}},     // too large: the corner stays visible
  };
  for (const PositionCase& c : cases)
    EXPECT_EQ(CentredPanelPosition(c.work, c.panel), c.expected) << c.expected.x();
}

TEST_F(InfoFormTest, ReopensWhereItWasDeactivated) {
  QPoint moved;
  {
    TInfoForm form(program_, document_, place_);
    EXPECT_EQ(form.pos(), CentredPanelPosition(ScreenArea(), form.size()));
    form.show();
    // An uneven offset from the centre, so that a form which merely centres itself again cannot
    // pass.
    moved = form.pos() + QPoint(-37, 23);
    form.move(moved);
    form.close();
  }
  EXPECT_EQ(QPoint(place_.left, place_.top), moved);
  TInfoForm again(program_, document_, place_);
  EXPECT_EQ(again.pos(), moved);
}

TEST_F(InfoFormTest, EscapeClicksOk) {
  TInfoForm form(program_, document_, place_);
  int oks = 0;
  QObject::connect(form.OkBtn, &QPushButton::clicked, [&oks] { ++oks; });
  form.show();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // The key goes to the button that would hold the focus, not to the form, and must still cause
  // exactly one click.
  QCoreApplication::sendEvent(form.OkBtn, &escape);
  EXPECT_EQ(oks, 1);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(InfoFormTest, HelpOpensThePanelsContext) {
  {
    TInfoForm form(program_, document_, place_);
    // No ShowHelp has been provided yet, and the button's state follows from that. The second form
    // is built after Provide, and its click only has an effect if the button is enabled.
    EXPECT_FALSE(form.HelpBtn->isEnabled());
  }
  int context = 0;
  program_.units.Provide<op::ShowHelp>([&context](int c) { context = c; });
  TInfoForm form(program_, document_, place_);
  form.HelpBtn->click();
  EXPECT_EQ(context, 1300);
}

TEST_F(InfoFormTest, InfoCommandShowsThePanelForTheCurrentImage) {
  TMainForm mainForm(program_);
  mainForm.resize(900, 700);
  mainForm.show();
  program_.workspace.WorkArea = mainForm.WorkspaceWidget()->rect();
  InstallInfoCommand(program_);
  ASSERT_TRUE(mainForm.Command(Cmd::Info1)->isEnabled());
  program_.workspace.ActiveBuffer = &document_;
  QString shownDims;
  QPoint shownAt;
  // The panel is a window of its own, so its position is compared in screen coordinates: the work
  // area's corner is mapped from the workspace widget first.
  QRect work(mainForm.WorkspaceWidget()->mapToGlobal(program_.workspace.WorkArea.topLeft()),
             program_.workspace.WorkArea.size());
  // Must be queued before the trigger below, which does not return while the modal panel is open.
  // The timer fires inside the panel's event loop, reads the panel and clicks OK to end that loop.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TInfoForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    shownDims = form->ImageDim->text();
    EXPECT_EQ(form->pos(), CentredPanelPosition(work, form->size()));
    form->OkBtn->click();
  });
  mainForm.Command(Cmd::Info1)->trigger();
  EXPECT_EQ(shownDims, "Dimensions: 3 x 2");
  // The document is declared after the program and so is destroyed before it; clearing the pointer
  // keeps the program from holding a dead image.
  program_.workspace.ActiveBuffer = nullptr;
}

}  // namespace
