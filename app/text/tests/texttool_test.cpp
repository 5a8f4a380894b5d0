// The text tool in a real main window and image window (offscreen): the first opening,
// its focus and place, colour changes and keys while it is current, placing by press and
// drag, OK as one undo step that Undo takes back byte for byte, texts that change nothing,
// a failed undo step, picking the shadow colour, the preview staying with its own image,
// one message per change, and the values kept between two openings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>
#include <memory>
#include <vector>

#include "clipboard/clipboardinstall.h"
#include "colours/colourops.h"
#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "editing/brushsave.h"
#include "editing/tools.h"
#include "editing/toolsinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/fontconfig_leak.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "text/fontlist.h"
#include "text/textface.h"
#include "text/textfrm.h"
#include "text/textinstall.h"
#include "text/textlayout.h"
#include "text/texttool.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Row by row from the top left, so pixel (x, y) is found at y * Width + x, the index the tests use
// to look up a single pixel.
std::vector<uint32_t> Pixels(const UDBuffer& doc) {
  std::vector<uint32_t> out;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) out.push_back(doc.At(x, y));
  return out;
}

// Red follows the column and green the row, so no two pixels of a 160 x 100 image are alike and a
// restore that is off by one shows. With seed 0, pixel (10, 20) is 0x1E6440. The blue byte stays
// 0x40, so the picture never holds the pure red, blue or white the tests look for.
void Paint(UDBuffer& doc, uint32_t seed) {
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x)
      doc.At(x, y) = (static_cast<uint32_t>(x * 3 + seed) & 0xFF) << 16 |
                     (static_cast<uint32_t>(y * 5) & 0xFF) << 8 | 0x40;
}

class TextToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    // The settings the tests depend on are pinned here, before any window exists; a test that
    // needs another value changes it before it opens the dialog or presses OK.
    program_.settings.FixZoom = false;
    program_.settings.Level = 1;
    program_.settings.AntiAlias = false;
    program_.settings.Clipping = false;
    // Undo steps have a directory of their own and ample memory, so that a step fails only in the
    // test that takes both away.
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    // In the image this colour is 0xFF0000, the value the ink counts compare with.
    program_.settings.DrawCol = 0x0000FF;  // red, stored byte-swapped
    program_.settings.BgndCol = 0xFFFFFF;
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 800);
    form_->show();
    // The tests of the dialog's place measure against this same rectangle, mapped to the screen.
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    InstallUndoCommands(program_, *form_);
    tools_ = program_.tools = &InstallTools(program_, *form_);
    InstallTextTool(program_, *form_);
    window_ = qobject_cast<TImageForm*>(
        NewImageWindow(program_.workspace, program_.units, 160, 100, QString()));
    // A fatal failure in SetUp keeps the test body from running, so the tests may use window_
    // without checking it.
    ASSERT_NE(window_, nullptr);
    Paint(window_->Document(), 0);
    UpdateVisibleArea(program_);
    program_.units.Call<op::SelectDefaultTool>();
    // Left running, the timer could fire while a test processes events.
    form_->ImageChangeTimer.stop();
    program_.workspace.AppInactive = false;
  }
  void TearDown() override {
    // The loop runs over a copy of the list, so it stays valid even if a window removes itself
    // from ImgForms as it is destroyed.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    // Objects given to deleteLater wait for an event loop that is not running here, so their
    // deletion is delivered by hand, while program_ still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Only to be called while the text tool is current: with another tool the cast gives null, and
  // this dereferences it.
  P_text& TextTool() { return *dynamic_cast<P_text*>(tools_->CurrentTool()); }
  // Opens the dialog by the toolbar button, the way a user does. The reference holds until the
  // dialog is closed and its deferred deletion delivered; after that the form has to be fetched
  // again.
  TTextForm& OpenText() {
    form_->findChild<QToolButton*>("QOBTextBtn")->click();
    EXPECT_NE(dynamic_cast<P_text*>(tools_->CurrentTool()), nullptr);
    return *TextTool().Form();
  }
  // A mouse event on the view at the image pixel (x, y) at the window's zoom.
  void Send(QEvent::Type type, int x, int y) {
    const double z = window_->ZoomFactor;
    // Aims at the middle of the enlarged pixel, so that rounding cannot fall into its neighbour:
    // at zoom 3, column 20 covers 60 to 62 and the event lands on 61.
    const QPointF at(std::floor(x * z + z / 2), std::floor(y * z + z / 2));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // A move carries no held button either, so a drag in these tests rests on the press sent
    // before it and not on the buttons of the move.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, window_->ShowBuf->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(window_->ShowBuf, &event);
  }
  // The rectangle the preview covers now.
  rasterkit::Rect Block(TTextForm& text) {
    // Worked out from the present anchor, handle and measures, so it has to be asked for after the
    // last change to the text or its place.
    return BlockRect(TextTool().handle, text.TextAnchorX, text.TextAnchorY, text.TextBlockWidth,
                     text.TextBlockHeight);
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  ToolSwitch* tools_ = nullptr;
  TImageForm* window_ = nullptr;
};

TEST_F(TextToolTest, FirstOpeningCentresTheAnchorWithTheDefaults) {
  // Half of 160 and half of 100; together with handle 4, the centre cell, the block lies around
  // the middle of the image.
  TTextForm& text = OpenText();
  EXPECT_EQ(text.TextXPos->value(), 80);
  EXPECT_EQ(text.TextYPos->value(), 50);
  EXPECT_EQ(TextTool().handle, 4);
  EXPECT_EQ(text.FontSize->value(), 16);
  EXPECT_EQ(text.SizeX->value(), 100.0);
  EXPECT_EQ(text.SizeY->value(), 100.0);
  // The default face, or the serif fontconfig puts in its place.
  const QString face = text.FontType->currentText();
  EXPECT_FALSE(face.isEmpty());
  EXPECT_TRUE(face == "Times New Roman" || face == MatchFontFamily("Times New Roman"))
      << face.toStdString();
  // The tool that was current before the text tool; closing the dialog goes back to it, as later
  // tests check.
  EXPECT_EQ(tools_->PreviousTool()->iconName, "GetColIcon");
  // Placed inside the work area.
  const QRect work(form_->WorkspaceWidget()->mapToGlobal(program_.workspace.WorkArea.topLeft()),
                   program_.workspace.WorkArea.size());
  EXPECT_TRUE(work.contains(text.geometry())) << text.x() << "," << text.y();
  // Changing a control other than the spacing resets it to the line height.
  text.Spacing->setValue(40);
  // The size has to differ from the present 16, since a spin box set to its own value sends no
  // change and the 40 would stay.
  text.FontSize->setValue(30);
  EXPECT_EQ(text.Spacing->value(), TextLineHeight(text.Face(), text.Style()));
}

TEST_F(TextToolTest, AntiAliasingDrawsTheFaceAtTwiceTheSize) {
  for (const bool antiAlias : {false, true}) {
    program_.settings.AntiAlias = antiAlias;
    TTextForm& text = OpenText();
    text.FontSize->setValue(24);
    const auto* face = dynamic_cast<SystemTextFace*>(&text.Face());
    ASSERT_NE(face, nullptr);
    // 24 points at 96 dpi are 24 * 96 / 72 = 32 pixels, and twice that for anti-aliasing.
    EXPECT_EQ(face->Font().height, antiAlias ? 64 : 32);
    text.CancelBtn->click();
    // The closed dialog is really gone before the next round changes the setting and opens
    // another.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(TextToolTest, OkWritesOneUndoStepThatUndoTakesBackByteForByte) {
  UDBuffer& doc = window_->Document();
  // Taken before the dialog opens, so no preview can be part of it.
  const std::vector<uint32_t> before = Pixels(doc);
  TTextForm& text = OpenText();
  text.ShadowBtn->setChecked(true);
  text.OutlineBtn->setChecked(true);
  text.TextBox->setPlainText("Quick\nfox");
  // Read before OK, because OK empties the text box and the block measures follow the text.
  const int32_t height = text.TextBlockHeight;
  const int32_t y = text.TextYPos->value();
  const std::vector<uint32_t> previewed = Pixels(doc);
  EXPECT_NE(previewed, before);
  // Counted with the preview already showing, so the one change expected below is the one OK
  // makes.
  const int changes = doc.changeCount;
  text.OkBtn->click();
  // What the preview showed stays, now for good.
  EXPECT_EQ(Pixels(doc), previewed);
  // StampSave holds what the preview covered. Were it still filled, the next hiding of the preview
  // would put the old pixels back over the finished text.
  EXPECT_TRUE(Working(program_).StampSave.Empty());
  EXPECT_EQ(doc.changeCount, changes + 1);
  EXPECT_TRUE(text.TextBox->toPlainText().isEmpty());
  // The anchor moves down by the height of the block, so the next text continues below this one.
  EXPECT_EQ(text.TextYPos->value(), y + height);
  const UndoEntry* step = HistoryOf(doc).undoList;
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->actionKey, "TextIcon");
  EXPECT_EQ(step->next, nullptr);
  // The step covers every changed pixel.
  const std::vector<uint32_t> after = Pixels(doc);
  // Undo can bring back only what lies in the step's rectangle, so a changed pixel outside it
  // would be lost for good.
  for (int py = 0; py < doc.Height(); ++py)
    for (int px = 0; px < doc.Width(); ++px)
      if (after[size_t(py * doc.Width() + px)] != before[size_t(py * doc.Width() + px)]) {
        ASSERT_TRUE(px >= step->left && px <= step->right && py >= step->top && py <= step->bottom)
            << px << "," << py;
      }
  // Without this bound a step that saved the whole image would pass the loop above as well.
  EXPECT_LT((step->right - step->left + 1) * (step->bottom - step->top + 1),
            doc.Width() * doc.Height());

  Undo1Click(program_);
  EXPECT_EQ(Pixels(doc), before);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
}

TEST_F(TextToolTest, TextsThatChangeNothingRecordNothing) {
  UDBuffer& doc = window_->Document();
  const std::vector<uint32_t> before = Pixels(doc);
  TTextForm& text = OpenText();
  text.OkBtn->click();  // empty text
  EXPECT_EQ(Pixels(doc), before);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(doc.changeCount, 0);
  // An empty text does not move the anchor either, unlike a text that was written.
  EXPECT_EQ(text.TextYPos->value(), 50);

  text.TextBox->setPlainText("far away");
  // At -5000 the block lies wholly outside the 160 x 100 image, so there is text but no pixel to
  // change.
  text.TextXPos->setValue(-5000);
  text.TextYPos->setValue(-5000);
  EXPECT_EQ(Pixels(doc), before);
  text.OkBtn->click();
  EXPECT_EQ(Pixels(doc), before);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(doc.changeCount, 0);
  // The text box is emptied only after something was written; here the user can still move the
  // text into the image.
  EXPECT_EQ(text.TextBox->toPlainText(), "far away");
}

TEST_F(TextToolTest, AFailedUndoStepLeavesTheOlderStepWhole) {
  UDBuffer& doc = window_->Document();
  // The rectangle goes in as left, top, right, bottom; its four different numbers make a mix-up
  // visible below.
  ASSERT_TRUE(PushUndo(*program_.undo, doc, "Older", nullptr, 2, 3, 9, 7));
  const UndoEntry* older = HistoryOf(doc).undoList;
  TTextForm& text = OpenText();
  text.TextBox->setPlainText("No room");
  program_.settings.UndoMem = 0;
  // With no memory allowed and a directory that does not exist, the new step can be kept in
  // neither place.
  program_.settings.UndoDir = undo_.path() + "/missing/";
  MessageBoxResponder responder;
  text.OkBtn->click();
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate("NoMem"));
  // The same pointer at the head of the list shows that no half-made step was put before the older
  // one; the four sides show that it was not reused for the failed one.
  EXPECT_EQ(HistoryOf(doc).undoList, older);
  EXPECT_EQ(older->left, 2);
  EXPECT_EQ(older->top, 3);
  EXPECT_EQ(older->right, 9);
  EXPECT_EQ(older->bottom, 7);
  EXPECT_EQ(doc.changeCount, 1);  // the text was written all the same
}

TEST_F(TextToolTest, PressAndDragMoveTheOnePreview) {
  UDBuffer& doc = window_->Document();
  const std::vector<uint32_t> before = Pixels(doc);
  TTextForm& text = OpenText();
  text.TextBox->setPlainText("Hi");
  // A move without a press comes first, so the press starts from a mouse that is already over the
  // image.
  Send(QEvent::MouseMove, 20, 20);
  Send(QEvent::MouseButtonPress, 20, 20);
  Send(QEvent::MouseMove, 60, 40);
  Send(QEvent::MouseMove, 120, 70);
  Send(QEvent::MouseButtonRelease, 120, 70);
  EXPECT_EQ(text.TextXPos->value(), 120);
  EXPECT_EQ(text.TextYPos->value(), 70);
  // The release has ended the drag; a phase left above 0 would let the next move count as part of
  // it.
  EXPECT_EQ(tools_->ToolPhase, 0);
  const rasterkit::Rect block = Block(text);
  EXPECT_TRUE(block.left <= 120 && 120 <= block.right && block.top <= 70 && 70 <= block.bottom);
  // Only the last place shows the text.
  int inside = 0;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) {
      const bool changed = doc.At(x, y) != before[size_t(y * doc.Width() + x)];
      const bool in = x >= block.left && x <= block.right && y >= block.top && y <= block.bottom;
      // The drag passed through (60, 40) on its way, so ink left behind at an earlier place fails
      // here.
      if (!in) {
        ASSERT_FALSE(changed) << x << "," << y;
      }
      inside += changed;
    }
  // Guards against a preview that was never drawn, which the check above would let pass.
  EXPECT_GT(inside, 10);
  // Closing takes the preview away and returns to the picker.
  text.CancelBtn->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Pixels(doc), before);
  EXPECT_EQ(tools_->CurrentTool()->iconName, "GetColIcon");
}

TEST_F(TextToolTest, PickingTheShadowColourStaysInsideTheImage) {
  UDBuffer& doc = window_->Document();
  // Set before the dialog opens, in a colour the painted pattern does not contain, so that only a
  // pick at exactly (7, 5) can return it.
  doc.At(7, 5) = 0x123456;
  TTextForm& text = OpenText();
  text.PickaColor1Click();
  // While a colour is being picked placed is 0, and it returns to 1 once a pick succeeds; the
  // clicks below must leave it at 0, so that the user can try again.
  EXPECT_EQ(TextTool().placed, 0);
  // Columns run from 0 to 159 and rows from 0 to 99, so 160 and 100 are the first values past the
  // edge. The clicks go straight to the tool, so the view cannot drop them on the way.
  for (const ToolClick& outside : {ToolClick{-3, 5}, ToolClick{7, 100}, ToolClick{160, 0}}) {
    TextTool().Click(outside);
    EXPECT_EQ(text.ShadowColor(), 0x808080u);
    EXPECT_EQ(TextTool().placed, 0);
  }
  Send(QEvent::MouseMove, 7, 5);
  Send(QEvent::MouseButtonPress, 7, 5);
  Send(QEvent::MouseButtonRelease, 7, 5);
  EXPECT_EQ(text.ShadowColor(), 0x123456u);
  EXPECT_EQ(TextTool().placed, 1);
}

TEST_F(TextToolTest, ThePreviewGoesBackIntoItsOwnImage) {
  UDBuffer& first = window_->Document();
  const std::vector<uint32_t> firstBefore = Pixels(first);
  TTextForm& text = OpenText();
  text.TextBox->setPlainText("Mine");
  ASSERT_NE(Pixels(first), firstBefore);
  // Another image becomes current behind the tool's back.
  auto* second = qobject_cast<TImageForm*>(
      NewImageWindow(program_.workspace, program_.units, 160, 100, QString()));
  ASSERT_NE(second, nullptr);
  // Another seed than the first image has, so pixels carried from one image to the other would
  // show.
  Paint(second->Document(), 77);
  // Only the workspace pointers change; the tool is not told, so it has to remember by itself
  // which image its preview went into.
  program_.workspace.ImageForm = second;
  program_.workspace.ActiveBuffer = &second->Document();
  UpdateVisibleArea(program_);
  const std::vector<uint32_t> secondBefore = Pixels(second->Document());
  text.HideTextPreview();
  EXPECT_EQ(Pixels(first), firstBefore);
  EXPECT_EQ(Pixels(second->Document()), secondBefore);
  // Its window closed, a preview is forgotten, never put into another image.
  text.ShowTextPreview();
  ASSERT_NE(Pixels(second->Document()), secondBefore);
  const std::vector<uint32_t> withPreview = Pixels(second->Document());
  // The workspace points to the first window again before the second is deleted, so nothing here
  // refers to a destroyed document. It also makes the first image the one a wrong restore would
  // hit.
  program_.workspace.ImageForm = window_;
  program_.workspace.ActiveBuffer = &window_->Document();
  delete second;
  text.HideTextPreview();
  EXPECT_TRUE(Working(program_).StampSave.Empty());
  EXPECT_EQ(Pixels(first), firstBefore);
}

TEST_F(TextToolTest, ALineTooLargeIsReportedOncePerChange) {
  TTextForm& text = OpenText();
  MessageBoxResponder responder;
  // 999 points are 1332 pixels high. A scratch line may be 65535 pixels wide, which sixty letters
  // exceed once each is wider than 1092.
  text.FontSize->setValue(999);
  text.TextBox->setPlainText(QString(60, QLatin1Char('W')));
  // The messages are counted only after the events have run, so that one reported later from the
  // event loop is counted too.
  QCoreApplication::processEvents();
  EXPECT_EQ(responder.shown().size(), 1u);
  // Three presses, at columns 10, 30 and 50, move the same oversized text; moving it must not
  // repeat the message.
  for (int x = 10; x < 60; x += 20) {
    Send(QEvent::MouseMove, x, 10);
    Send(QEvent::MouseButtonPress, x, 10);
    Send(QEvent::MouseButtonRelease, x, 10);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate("FontTooBig"));
  // One point less is still too large, but it is a new change to the text and so earns a message
  // of its own.
  text.FontSize->setValue(998);
  QCoreApplication::processEvents();
  EXPECT_EQ(responder.shown().size(), 2u);
}

TEST_F(TextToolTest, ReopeningRestoresTheValues) {
  TTextForm& text = OpenText();
  text.TextBox->setPlainText("kept");
  // The last entry exists whatever fonts are installed, so the test needs no particular face.
  text.FontType->setCurrentIndex(text.FontType->count() - 1);
  text.FontSize->setValue(21);
  text.BoldBtn->setChecked(true);
  text.ShadowBtn->setChecked(true);
  text.ShDepth->setValue(5);
  text.SizeX->setValue(150.5);
  text.SetShadowColor(0x336699);
  text.JustifiedBtn->click();
  // Column 40 / 16 = 2 and row 40 / 16 = 2, so the cell is 2 + 2 * 3 = 8, the bottom right handle.
  text.HandleImgMouseDown(40, 40);
  text.Spacing->setValue(33);
  text.TextXPos->setValue(12);
  // Set once more as the last step, because a change to another control puts the spacing back to
  // the line height.
  text.Spacing->setValue(33);
  text.CancelBtn->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(tools_->CurrentTool()->iconName, "GetColIcon");

  TTextForm& again = OpenText();
  EXPECT_NE(&again, nullptr);
  EXPECT_EQ(again.TextBox->toPlainText(), "kept");
  EXPECT_EQ(again.FontType->currentIndex(), again.FontType->count() - 1);
  EXPECT_EQ(again.FontSize->value(), 21);
  EXPECT_TRUE(again.BoldBtn->isChecked());
  EXPECT_TRUE(again.ShadowBtn->isChecked());
  EXPECT_FALSE(again.ItalicBtn->isChecked());
  EXPECT_EQ(again.ShDepth->value(), 5);
  EXPECT_DOUBLE_EQ(again.SizeX->value(), 150.5);
  EXPECT_EQ(again.ShadowColor(), 0x336699u);
  EXPECT_TRUE(again.JustifiedBtn->isChecked());
  EXPECT_EQ(TextTool().alignment, 4);
  EXPECT_EQ(TextTool().handle, 8);
  EXPECT_EQ(again.TextXPos->value(), 12);
  // Checked on the tool, where the spacing outlives the closed dialog.
  EXPECT_EQ(TextTool().lineSpacing, 33);
}

TEST_F(TextToolTest, ClearingWhileTheToolIsCurrentReopensTheDialog) {
  UDBuffer& doc = window_->Document();
  const std::vector<uint32_t> before = Pixels(doc);
  OpenText().TextBox->setPlainText("Again");
  form_->findChild<QToolButton*>("DeleteBtn")->click();
  // Delivers the deletion of any dialog closed by the clearing, so the form asked for next is the
  // one that lasts.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_NE(dynamic_cast<P_text*>(tools_->CurrentTool()), nullptr);
  TTextForm* again = TextTool().Form();
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->closing);
  EXPECT_TRUE(again->isVisible());
  EXPECT_EQ(again->TextBox->toPlainText(), "Again");
  // The cleared image shows the preview drawn anew, and nothing of the one before.
  const rasterkit::Rect block = Block(*again);
  int ink = 0;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) {
      const bool in = x >= block.left && x <= block.right && y >= block.top && y <= block.bottom;
      // Outside the new block the image must be the plain background colour; remains of the first
      // preview or of the painted pattern would show here.
      if (!in) {
        ASSERT_EQ(doc.At(x, y), 0xFFFFFFu) << x << "," << y;
      }
      ink += doc.At(x, y) == 0xFF0000u;
    }
  EXPECT_GT(ink, 10);
  // The clear's undo step holds the image without any preview.
  Undo1Click(program_);
  // The reopened dialog still shows its preview in the image, so it has to be hidden before the
  // pixels can be compared with those from before the first opening.
  TextTool().Form()->HideTextPreview();
  EXPECT_EQ(Pixels(doc), before);
}

// The dialog opens ready for typing and beside the picture it previews into, the preview
// takes a new drawing colour at once, and the image window leaves the clipboard and delete
// keys to the text while the tool is current.
TEST_F(TextToolTest, OpensForTypingBesideThePreviewWhichFollowsTheColourAndTheKeys) {
  // Installed only in this test, so that the key press at its end meets the clipboard commands as
  // well.
  InstallClipboard(program_, *form_);
  QCoreApplication::processEvents();  // the image window laid out, as a user finds it
  TTextForm& text = OpenText();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), text.TextBox);
  text.TextBox->setPlainText("Hello");
  const QRect work(form_->WorkspaceWidget()->mapToGlobal(program_.workspace.WorkArea.topLeft()),
                   program_.workspace.WorkArea.size());
  // The frame is measured here, borders included, since a title bar outside the work area could
  // not be reached.
  EXPECT_TRUE(work.contains(text.frameGeometry()));
  const QWidget* view = window_->MaxSize->viewport();
  EXPECT_FALSE(
      text.frameGeometry().intersects(QRect(view->mapToGlobal(QPoint(0, 0)), view->size())));

  UDBuffer& doc = window_->Document();
  // Counts exact matches without the top byte. Anti-aliasing is off in the fixture, so the text
  // has pixels in the full colour.
  const auto inkOf = [&doc](uint32_t colour) {
    int ink = 0;
    for (int y = 0; y < doc.Height(); ++y)
      for (int x = 0; x < doc.Width(); ++x) ink += (doc.At(x, y) & 0xFFFFFFu) == colour;
    return ink;
  };
  ASSERT_GT(inkOf(0xFF0000u), 10);
  program_.settings.DrawCol = 0xFF0000;  // blue, stored byte-swapped
  // Writing the setting alone tells nobody; this call passes the new colour to the current tool.
  // No red may remain, which shows that the old preview was replaced and not merely drawn over.
  program_.units.Call<op::ApplyColorToTool>();
  EXPECT_EQ(inkOf(0xFF0000u), 0);
  EXPECT_GT(inkOf(0x0000FFu), 10);

  EXPECT_TRUE(program_.units.Call<op::ToolTakesText>());
  const std::vector<uint32_t> shown = Pixels(doc);
  // Sent straight to the image window, past the focused text box, to show that the window itself
  // leaves the key alone: the image and its preview stay as they were.
  QKeyEvent clear(QEvent::KeyPress, Qt::Key_Delete, Qt::ControlModifier);
  QCoreApplication::sendEvent(window_, &clear);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Pixels(doc), shown);
  EXPECT_EQ(dynamic_cast<P_text*>(tools_->CurrentTool()), &TextTool());
}

TEST_F(TextToolTest, NovicesSeeNoAdvancedControls) {
  // Lowered before the dialog opens, as the fixture starts at level 1, where these controls are in
  // use.
  program_.settings.Level = 0;
  TTextForm& text = OpenText();
  for (QWidget* hidden :
       {static_cast<QWidget*>(text.OutlineBtn), static_cast<QWidget*>(text.ShadowBtn),
        static_cast<QWidget*>(text.ShadowGroup), static_cast<QWidget*>(text.SizeGroup),
        static_cast<QWidget*>(text.ParagraphGroup), static_cast<QWidget*>(text.HandleGroup)})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  // A child of a hidden window counts as invisible, so the checks above would pass with no dialog
  // on screen; this one proves that it is there.
  EXPECT_TRUE(text.BoldBtn->isVisible());
}

}  // namespace
