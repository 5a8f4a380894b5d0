// The colour picker and the clear command in a real image window (offscreen): the status
// readout, a press on a known pixel taking the drawing or background colour, presses on
// the margin of a reduced view, and clearing with its single undo step.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "document/selection.h"
#include "editing/pickertool.h"
#include "editing/tools.h"
#include "editing/toolsinstall.h"
#include "shell/colorreadout.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Decimal values are written without padding, hexadecimal ones with two capital digits: 0x0A0BFC
// reads as 10, 11, 252 or as 0A, 0B, FC. Red is the highest of the three bytes.
TEST(ColorReadoutTest, DecimalAndHexadecimal) {
  struct Case {
    uint32_t rgb;
    const char* decimal;
    const char* hex;
  };
  for (const Case& c : {Case{0xFF0000, "r:255 g:0 b:0", "r:FF g:00 b:00"},
                        Case{0x0A0BFC, "r:10 g:11 b:252", "r:0A g:0B b:FC"},
                        Case{0x000000, "r:0 g:0 b:0", "r:00 g:00 b:00"},
                        Case{0xFFFFFF, "r:255 g:255 b:255", "r:FF g:FF b:FF"}}) {
    EXPECT_EQ(ColorReadout(c.rgb, false), QString::fromLatin1(c.decimal));
    EXPECT_EQ(ColorReadout(c.rgb, true), QString::fromLatin1(c.hex));
  }
}

// Puts a real TImageForm with a known picture into a real main window, with undo and tools
// installed, and drives it by mouse events and button clicks.
class PickerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.workspace.UntitledCounter = 1;
    program_.settings.FixZoom = false;
    program_.settings.ColorInHex = false;
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    program_.settings.DrawCol = 0xFFFFFF;
    program_.settings.BgndCol = 0;
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 800);
    form_->show();
    // The work area is read from the laid-out form, so the form must have its size and be shown
    // before this line, and the image window must be made after it.
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    // Each Install call adds operations to program_.units. The image window's factory must be
    // among them before NewImageWindow is called below.
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    InstallUndoCommands(program_, *form_);
    tools_ = &InstallTools(program_, *form_);
    window_ = qobject_cast<TImageForm*>(NewImageWindow(program_.workspace, program_.units, 40, 30,
                                                       QStringLiteral("/pics/known.png")));
    ASSERT_NE(window_, nullptr);
    UDBuffer& doc = window_->Document();
    for (int y = 0; y < doc.Height(); ++y)
      for (int x = 0; x < doc.Width(); ++x)
        doc.At(x, y) = static_cast<uint32_t>(x * 6 << 16 | y * 8 << 8 | 0x40);
    // The one pixel that breaks the pattern; by the formula it would be 0x2A2840.
    doc.At(7, 5) = 0xFF0000;
    doc.fileName = QStringLiteral("/pics/known.png");
    doc.neverSaved = false;
    program_.units.Call<op::SelectDefaultTool>();
    form_->ImageChangeTimer.stop();
    program_.workspace.AppInactive = false;
  }
  void TearDown() override {
    // The windows are deleted while the form and the units still exist, from a copy of the list
    // because ImgForms shrinks as they go.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    program_.units.Clear();
  }
  // A mouse event on the view at the image pixel (x, y) at the window's zoom.
  void Send(QEvent::Type type, double x, double y, Qt::MouseButton button) {
    const double z = window_->ZoomFactor;
    // The middle of the pixel's block in whole view pixels, as the windowing system gives them.
    const QPointF at(std::floor(x * z + z / 2), std::floor(y * z + z / 2));
    QMouseEvent event(type, at, window_->ShowBuf->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->ShowBuf, &event);
  }
  void ClickAt(double x, double y, Qt::MouseButton button) {
    Send(QEvent::MouseMove, x, y, Qt::NoButton);
    Send(QEvent::MouseButtonPress, x, y, button);
    Send(QEvent::MouseButtonRelease, x, y, button);
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  ToolSwitch* tools_ = nullptr;
  TImageForm* window_ = nullptr;
};

TEST_F(PickerWindowTest, MovingShowsTheColourUnderTheMouse) {
  Send(QEvent::MouseMove, 7, 5, Qt::NoButton);
  EXPECT_EQ(window_->PanelText(1), "7,5");
  EXPECT_EQ(window_->PanelText(2), "r:255 g:0 b:0");
  EXPECT_EQ(window_->PanelText(3), Translate("GetColor"));
  program_.settings.ColorInHex = true;
  // The new number format shows with the next mouse move, which reads the setting again. Pixel (2,
  // 3) is 0x0C1840.
  Send(QEvent::MouseMove, 2, 3, Qt::NoButton);
  EXPECT_EQ(window_->PanelText(2), "r:0C g:18 b:40");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window_->ShowBuf, &leave);
  EXPECT_EQ(window_->PanelText(2), "");
}

TEST_F(PickerWindowTest, LeftClickTakesTheDrawingColourRightClickOnlyTheBackground) {
  ClickAt(7, 5, Qt::LeftButton);
  // The settings keep colours in another byte order than the image, so they are converted before
  // the comparison.
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFF0000u);
  EXPECT_EQ(program_.settings.BgndCol, 0u);
  ClickAt(3, 2, Qt::RightButton);
  // Pixel (3, 2) has red 3 * 6 = 0x12, green 2 * 8 = 0x10 and blue 0x40. The right click must
  // leave the drawing colour from the first click alone.
  EXPECT_EQ(SwapColorBytes(program_.settings.BgndCol), 0x121040u);
  EXPECT_EQ(SwapColorBytes(program_.settings.DrawCol), 0xFF0000u);
  EXPECT_EQ(tools_->ToolPhase, 0);
}

TEST_F(PickerWindowTest, PressOutsideTheImageTakesNothing) {
  // The image covers columns 0 to 39 and rows 0 to 29, so these points lie just beyond its right,
  // lower and left edges. The drawing colour must keep its starting white.
  for (const auto& at : {QPointF(40, 3), QPointF(3, 30), QPointF(-1.5, 2)}) {
    ClickAt(at.x(), at.y(), Qt::LeftButton);
    EXPECT_EQ(program_.settings.DrawCol, 0xFFFFFFu) << at.x() << "," << at.y();
  }
}

TEST_F(PickerWindowTest, ClearTwiceKeepsOneUndoStepAndUndoRestoresEveryByte) {
  UDBuffer& doc = window_->Document();
  // The pixels are copied as one run from the first row, which is right only when rows follow each
  // other without padding; the stride check below guards this.
  const std::vector<uint32_t> before(doc.Row(0), doc.Row(0) + size_t(doc.Width()) * doc.Height());
  ASSERT_EQ(doc.stride, doc.Width());
  program_.settings.BgndCol = SwapColorBytes(0x123456);
  // Read before the clear, because the cleared image loses its name and must get exactly this
  // number.
  const int untitled = program_.workspace.UntitledCounter;
  QToolButton* clear = form_->findChild<QToolButton*>("DeleteBtn");
  ASSERT_TRUE(clear && clear->isEnabled());
  clear->click();
  clear->click();
  int steps = 0;
  for (const UndoEntry* entry = HistoryOf(doc).undoList; entry; entry = entry->next) {
    ++steps;
    EXPECT_EQ(entry->actionKey, "ClrImageIcon");
  }
  EXPECT_EQ(steps, 1);
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) ASSERT_EQ(doc.At(x, y), 0x123456u) << x << "," << y;
  EXPECT_TRUE(doc.fileName.isEmpty());
  EXPECT_EQ(doc.untitledNo, untitled);
  EXPECT_TRUE(doc.neverSaved);
  // Both clicks count as changes, although the second finds the image just cleared and adds no
  // undo step.
  EXPECT_EQ(doc.changeCount, 2);
  EXPECT_EQ(tools_->CurrentTool()->iconName, "GetColIcon");

  // The single undo leads back past both clears: it restores the pixels and the file name and
  // leaves the list empty.
  Undo1Click(program_);
  const std::vector<uint32_t> after(doc.Row(0), doc.Row(0) + size_t(doc.Width()) * doc.Height());
  EXPECT_EQ(after, before);
  EXPECT_EQ(doc.fileName, "/pics/known.png");
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
}

// A second clear may share the first one's step only if nothing happened in between. Here
// changeCount has moved on since then, so the state before the second clear needs a step of its
// own, which makes two.
TEST_F(PickerWindowTest, ClearAfterAnUndoOrAnotherEditRecordsANewStep) {
  UDBuffer& doc = window_->Document();
  QToolButton* clear = form_->findChild<QToolButton*>("DeleteBtn");
  clear->click();
  ++doc.changeCount;  // another command changed the cleared image without its own step
  clear->click();
  int steps = 0;
  for (const UndoEntry* entry = HistoryOf(doc).undoList; entry; entry = entry->next) ++steps;
  EXPECT_EQ(steps, 2);
}

TEST_F(PickerWindowTest, ClearWhoseUndoStepCannotBeRecordedLeavesTheImageAsItWas) {
  UDBuffer& doc = window_->Document();
  const std::vector<uint32_t> before(doc.Row(0), doc.Row(0) + size_t(doc.Width()) * doc.Height());
  const int changes = doc.changeCount;
  // No memory for undo steps and a folder that cannot take their files.
  program_.settings.UndoMem = 0;
  program_.settings.UndoDir = config_.path() + "/missing/folder/";
  program_.settings.BgndCol = SwapColorBytes(0x123456);
  // Must be in place before the click, which brings up the message.
  MessageBoxResponder responder;
  form_->findChild<QToolButton*>("DeleteBtn")->click();
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate("NoMem"));
  const std::vector<uint32_t> after(doc.Row(0), doc.Row(0) + size_t(doc.Width()) * doc.Height());
  // The clear must give up before it touches anything: pixels, change count, name and saved state
  // are all as they were, since without a step the old image could not be brought back.
  EXPECT_EQ(after, before);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(doc.changeCount, changes);
  EXPECT_EQ(doc.fileName, "/pics/known.png");
  EXPECT_FALSE(doc.neverSaved);
  EXPECT_EQ(tools_->CurrentTool()->iconName, "GetColIcon");
}

}  // namespace
