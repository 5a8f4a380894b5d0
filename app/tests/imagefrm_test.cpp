// Image windows in a real workspace (offscreen): creation, placement and numbering, the
// limit of 32, closing with scripted answers to the save question, the next current
// window and the state left when the last one closes, the fit and the zoom around an anchor.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "comps/dsprogrs.h"
#include "comps/tbuffer.h"
#include "comps/zoomband.h"
#include "document/p_udbuf.h"
#include "document/selection.h"
#include "document/zoom.h"
#include "files/opencmds.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/program_windows.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "undo/undolist.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/zoomcontrol.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

class ImageFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.workspace.UntitledCounter = 1;
    program_.settings.Clipping = false;
    program_.settings.FixZoom = false;
    program_.settings.AlwaysDock = false;
    program_.settings.MaxWQ = false;
    form_ = ShowMainWindowWithImageWindows(program_);
  }
  void TearDown() override { EndProgramWindows(program_, form_); }
  static void Settle() { SettleWindows(); }
  TImageForm* At(int index) {
    return qobject_cast<TImageForm*>(program_.workspace.ImgForms.at(index));
  }
  TImageForm* New(int width, int height, const char* name = "") {
    return qobject_cast<TImageForm*>(
        NewImageWindow(program_.workspace, program_.units, width, height, QString::fromUtf8(name)));
  }

  QTemporaryDir config_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(ImageFormTest, WindowsCascadeAndAreNumbered) {
  TImageForm* first = New(300, 200);
  TImageForm* second = New(300, 200, "/pics/named.png");
  TImageForm* third = New(300, 200);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(first->pos(), QPoint(0, 0));
  EXPECT_EQ(second->pos(), QPoint(24, 24));
  EXPECT_EQ(third->pos(), QPoint(48, 48));
  EXPECT_EQ(first->Document().untitledNo, 1);
  EXPECT_EQ(second->Document().untitledNo, 0);
  EXPECT_EQ(third->Document().untitledNo, 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At(i)->WindowIndex, i);
  EXPECT_EQ(program_.workspace.ImageForm, third);
  EXPECT_EQ(program_.workspace.ActiveBuffer, &third->Document());
  EXPECT_TRUE(third->CaptionActive());
  EXPECT_FALSE(first->CaptionActive());
  EXPECT_TRUE(third->Document().neverSaved);
  EXPECT_EQ(third->Document().At(299, 199) & 0xFFFFFF, SwapColorBytes(program_.settings.BgndCol));
}

// A window whose level changes afterwards lays its status bar out as one made at that level.
TEST_F(ImageFormTest, LevelChangeLaysTheStatusBarOutAsAtCreation) {
  const auto layout = [](TImageForm& form) {
    QList<QRect> places{QRect(form.ProgressBar->property("Tag").toInt(), 0, 0, 0),
                        form.CancelProgressBtn->geometry()};
    for (const QLabel* panel : form.StatusBar->findChildren<QLabel*>()) places << panel->geometry();
    return std::make_pair(form.AntiAliasBtn->isHidden(), places);
  };
  program_.settings.Level = 1;
  TImageForm* expert = New(300, 200);
  program_.settings.Level = 0;
  TImageForm* novice = New(300, 200);
  ASSERT_TRUE(expert && novice);
  const auto asNovice = layout(*novice);
  ASSERT_NE(asNovice, layout(*expert));
  for (int twice = 0; twice < 2; ++twice) {
    novice->ApplyLevel(true);
    EXPECT_EQ(layout(*novice), layout(*expert)) << twice;
  }
  novice->ApplyLevel(false);
  EXPECT_EQ(layout(*novice), asNovice);
}

TEST_F(ImageFormTest, UntouchedBlankImageIsNotCascadedFrom) {
  TImageForm* blank = New(384, 288);
  blank->Document().blankStart = true;
  TImageForm* next = New(50, 50, "/pics/a.png");
  EXPECT_EQ(next->pos(), QPoint(0, 0));
  Settle();  // the blank image is discarded
  ASSERT_EQ(program_.workspace.ImgForms.size(), 1);
  EXPECT_EQ(program_.workspace.ImgForms[0], next);
  EXPECT_EQ(next->WindowIndex, 0);
}

TEST_F(ImageFormTest, ClosingTheMiddleWindowRenumbersAndActivatesItsSuccessor) {
  New(100, 100);
  TImageForm* middle = New(100, 100);
  TImageForm* last = New(100, 100);
  form_->ActivateImageWindow(1);
  ASSERT_EQ(program_.workspace.ImageForm, middle);
  EXPECT_TRUE(middle->close());
  Settle();
  ASSERT_EQ(program_.workspace.ImgForms.size(), 2);
  EXPECT_EQ(program_.workspace.ImgForms[1], last);
  EXPECT_EQ(last->WindowIndex, 1);
  EXPECT_EQ(program_.workspace.ImageForm, last);
  EXPECT_EQ(program_.workspace.ActiveBuffer, &last->Document());
  // Closing the current last window makes the new last one current.
  EXPECT_TRUE(last->close());
  Settle();
  ASSERT_EQ(program_.workspace.ImgForms.size(), 1);
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[0]);
}

TEST_F(ImageFormTest, LastWindowLeavesNothingBehindThenABlankImageComes) {
  TImageForm* only = New(64, 64);
  program_.settings.Clipping = false;
  UpdateVisibleArea(program_);
  EXPECT_FALSE(Working(program_).VisibleArea.Empty());
  delete only;
  EXPECT_EQ(program_.workspace.ImageForm, nullptr);
  EXPECT_EQ(program_.workspace.ActiveBuffer, nullptr);
  EXPECT_TRUE(Working(program_).VisibleArea.Empty());
  Settle();  // the main window answers the posted message with a blank image
  ASSERT_EQ(program_.workspace.ImgForms.size(), 1);
  EXPECT_EQ(At(0)->Document().Width(), 384);
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[0]);
}

TEST_F(ImageFormTest, The33rdWindowAndAFailedAllocationAreRefused) {
  MessageBoxResponder responder(QMessageBox::Ok);
  for (int i = 0; i < 32; ++i) {
    TImageForm* window = New(1, 1);
    ASSERT_TRUE(window) << i;
    // The cascade wraps inside the workspace.
    EXPECT_TRUE(form_->WorkspaceWidget()->rect().contains(window->geometry().topLeft())) << i;
  }
  TImageForm* current = CurrentImageForm(program_.workspace);
  EXPECT_EQ(New(1, 1), nullptr);
  EXPECT_EQ(program_.workspace.ImgForms.size(), 32);
  delete program_.workspace.ImgForms[0];
  EXPECT_EQ(New(70000, 1), nullptr);  // beyond the image limit: no memory for it
  EXPECT_EQ(program_.workspace.ImgForms.size(), 31);
  EXPECT_EQ(program_.workspace.ImageForm, current);
  EXPECT_EQ(program_.workspace.ActiveBuffer, &current->Document());
  ASSERT_EQ(responder.shown().size(), 2u);
  for (const ShownMessage& message : responder.shown()) {
    EXPECT_EQ(message.text, QStringLiteral("Not enough memory."));
    EXPECT_EQ(message.caption, QStringLiteral("Error"));
    EXPECT_EQ(message.icon, QMessageBox::Warning);
  }
}

TEST_F(ImageFormTest, SaveQuestionDecidesWhetherTheWindowCloses) {
  const struct {
    QMessageBox::StandardButton answer;
    bool saveSucceeds, closes, cancelled;
  } cases[] = {{QMessageBox::Cancel, false, false, true},
               {QMessageBox::No, false, true, false},
               {QMessageBox::Yes, true, true, false},
               {QMessageBox::Yes, false, false, true}};
  form_->Closing = true;  // no blank image in place of the windows each case removes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    New(20, 20);
    TImageForm* changed = New(20, 20);
    form_->ActivateImageWindow(0);
    changed->Document().changeCount = 3;
    TImageForm* savedAs = nullptr;
    program_.units.Provide<op::SavePicture>([&] {
      savedAs = CurrentImageForm(program_.workspace);
      if (c.saveSucceeds) program_.workspace.ActiveBuffer->changeCount = 0;
    });
    MessageBoxResponder responder(c.answer);
    const CloseDecision decision = changed->RequestClose();
    EXPECT_EQ(decision == CloseDecision::Closed, c.closes);
    EXPECT_EQ(decision == CloseDecision::Cancelled, c.cancelled);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text,
              QStringLiteral("Untitled %1 [2] has been changed. Save the changes?")
                  .arg(changed->Document().untitledNo));
    EXPECT_EQ(responder.shown()[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(responder.shown()[0].icon, QMessageBox::Question);
    EXPECT_EQ(responder.shown()[0].buttons,
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (c.answer == QMessageBox::Yes) {
      EXPECT_EQ(savedAs, changed);
    }
    EXPECT_EQ(program_.workspace.ImageForm,
              program_.workspace.ImgForms[0]);  // the current window is restored after the save
    Settle();
    EXPECT_EQ(program_.workspace.ImgForms.size(), c.closes ? 1 : 2);
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    Settle();
  }
}

TEST_F(ImageFormTest, BusyWindowRefusesToCloseWithoutAsking) {
  TImageForm* window = New(20, 20);
  window->Document().changeCount = 1;
  program_.units.Provide<op::OperationRunning>([] { return true; });
  MessageBoxResponder responder(QMessageBox::No);
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(responder.shown().empty());
}

TEST_F(ImageFormTest, SmallImageIsFittedAtAnIntegerZoom) {
  TImageForm* window = New(10, 10);
  const QSize frame = window->FrameExtent();
  const int zoom = window->ZoomPos;
  EXPECT_GE(zoom, 1);
  // The least window, 192 x 96, less its frame, filled by whole pixels.
  EXPECT_EQ(zoom, std::min((192 - frame.width()) / 10, (96 - frame.height()) / 10));
  EXPECT_EQ(window->size(), QSize(10 * zoom, 10 * zoom) + frame);
  EXPECT_EQ(window->ShowBuf->size(), QSize(10 * zoom, 10 * zoom));
  EXPECT_EQ(window->CaptionText(),
            QStringLiteral("%1 [%2%]").arg(DocumentTitle(window->Document())).arg(zoom * 100));
  EXPECT_EQ(form_->Zoom->value(), zoom);
}

TEST_F(ImageFormTest, FitUsesTheWindowsOwnImage) {
  TImageForm* large = New(400, 300);
  New(10, 10);  // current, at a large zoom
  ASSERT_GT(ZoomPosition(program_.workspace), 1);
  FitWindowToImage(program_, *large);
  const double zoom = CurrentZoomFactor(program_.workspace);
  EXPECT_LT(zoom, 4);
  const QSize frame = large->FrameExtent();
  EXPECT_EQ(large->size(),
            QSize(static_cast<int>(400 * zoom + 0.5), static_cast<int>(300 * zoom + 0.5)) + frame);
}

TEST_F(ImageFormTest, ZoomKeepsTheImagePointUnderTheMouse) {
  TImageForm* window = New(400, 300);
  window->resize(420, 340);
  QCoreApplication::processEvents();
  SetZoomPosition(program_.workspace, 1);
  ApplyZoom(program_);
  const auto pointUnder = [window](QPoint screen) {
    const ZoomRatio ratio = TBuffer::RatioOf(window->ShowBuf->GetZoom());
    const QPoint inView = screen - window->ShowBuf->pos();
    return QPoint(static_cast<int>(ScreenToImage(inView.x(), ratio)),
                  static_cast<int>(ScreenToImage(inView.y(), ratio)));
  };
  const QPoint mouse(150, 100);  // in the scroll box's client
  const QPoint before = pointUnder(mouse);
  program_.workspace.ZoomAnchorX = mouse.x() - window->ShowBuf->x();
  program_.workspace.ZoomAnchorY = mouse.y() - window->ShowBuf->y();
  for (int step : {2, 3, 8}) {
    form_->Zoom->setValue(step);  // the user's click
    EXPECT_EQ(window->ZoomPos, step);
    EXPECT_EQ(window->ShowBuf->size(), QSize(400 * step, 300 * step));
    const QPoint after = pointUnder(mouse);
    EXPECT_LE(std::abs(after.x() - before.x()), 1) << step;
    EXPECT_LE(std::abs(after.y() - before.y()), 1) << step;
    program_.workspace.ZoomAnchorX = mouse.x() - window->ShowBuf->x();
    program_.workspace.ZoomAnchorY = mouse.y() - window->ShowBuf->y();
  }
  // Clipping shows tools only the visible part, in the image's own coordinates.
  program_.settings.Clipping = true;
  ApplyZoom(program_);
  EXPECT_EQ(Working(program_).VisibleArea.left, window->MaxSize->HorzPosition() / 8);
  EXPECT_LT(Working(program_).VisibleArea.Width(), 400);
}

TEST_F(ImageFormTest, MaximiseMinimiseAndRestoreWithinTheWorkspace) {
  TImageForm* window = New(100, 80);
  const QRect normal = window->geometry();
  window->Maximize();
  EXPECT_EQ(window->geometry(), form_->WorkspaceWidget()->rect());
  TImageForm* second = New(100, 80);
  EXPECT_TRUE(second->IsMaximized());
  second->Restore();
  window->Restore();
  EXPECT_EQ(window->geometry(), normal);
  window->Minimize();
  EXPECT_TRUE(window->IsMinimized());
  EXPECT_EQ(window->CaptionText(), DocumentTitle(window->Document()));
  EXPECT_EQ(window->geometry().bottom(), form_->WorkspaceWidget()->rect().bottom());
  program_.workspace.LayoutChanged = false;
  window->Restore();
  EXPECT_TRUE(program_.workspace.LayoutChanged);
  EXPECT_EQ(window->geometry(), normal);
}

// The selection's outline on the view: every dot of the zoomed chain code in its colour
// and nothing else over the grey image; each tick of the activity timer moves the pattern
// on. The trace switches the timer off until the rescaling switches it on again.
TEST_F(ImageFormTest, SelectionOutlineIsDrawnOnTheViewAndMarchesWithTheTimer) {
  constexpr QRgb kGrey = 0xFF808080;
  TImageForm* window = New(40, 30);
  UDBuffer& doc = window->Document();
  doc.Box(doc.Bounds(), 0x808080);
  window->resize(300, 250);
  SetZoomPosition(program_.workspace, 2);
  ApplyZoom(program_);
  for (int y = 5; y <= 14; ++y)
    for (int x = 8; x <= 27; ++x) doc.At(x, y) |= kSelectedFlag;
  ComputeSelectionBounds(doc);
  TraceSelectionOutline(program_.units, doc, true);
  EXPECT_FALSE(form_->ActivityTimer.isActive());
  ZoomSelectionOutline(program_.units, doc);
  EXPECT_TRUE(form_->ActivityTimer.isActive());
  ASSERT_EQ(window->ShowBuf->size(), QSize(80, 60));

  for (int tick = 0; tick < 3; ++tick) {
    SCOPED_TRACE(tick);
    Settle();
    const QImage shot = window->ShowBuf->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::map<std::pair<int, int>, QRgb> dots;
    for (const AntDot& dot :
         MarchingAntsDots(doc, program_.workspace.AntsPhase, rasterkit::Rect(0, 0, 79, 59), false))
      dots[{dot.x, dot.y}] = dot.colour == kAntBlack ? 0xFF000000 : 0xFFFFFFFF;
    ASSERT_GT(dots.size(), 20u);
    int drawn = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const auto dot = dots.find({x, y});
        const QRgb expected = dot == dots.end() ? kGrey : dot->second;
        drawn += dot != dots.end();
        ASSERT_EQ(shot.pixel(x, y), expected) << x << "," << y;
      }
    EXPECT_EQ(drawn, static_cast<int>(dots.size()));
    const int phase = program_.workspace.AntsPhase;
    form_->ActivateIconFunc();
    EXPECT_EQ(program_.workspace.AntsPhase, (phase + 1) % 12);
  }
}

// The margin around a view smaller than its box is the panel colour, not the white of an
// edit field, so that a white image keeps its edges.
TEST_F(ImageFormTest, MarginAroundTheViewIsPanelColoured) {
  TImageForm* window = New(20, 20);
  window->Document().Box(window->Document().Bounds(), 0xFFFFFF);
  window->resize(300, 250);
  SetZoomPosition(program_.workspace, 1);
  ApplyZoom(program_);
  Settle();
  const QImage shot = window->MaxSize->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QPoint view = window->ShowBuf->geometry().center();
  EXPECT_EQ(shot.pixel(view), 0xFFFFFFFFu);
  EXPECT_EQ(shot.pixel(2, 2), window->palette().color(QPalette::Window).rgb());
  EXPECT_NE(shot.pixel(2, 2), 0xFFFFFFFFu);
}

// While another program has the focus, the current image window's caption takes the
// inactive gradient like every other window; it is active again when the program is.
TEST_F(ImageFormTest, CurrentCaptionLooksInactiveWhileTheProgramIs) {
  TImageForm* other = New(20, 20);
  TImageForm* current = New(20, 20);
  const struct {
    Qt::ApplicationState state;
    bool currentActive;
  } steps[] = {{Qt::ApplicationInactive, false}, {Qt::ApplicationActive, true}};
  for (const auto& step : steps) {
    Q_EMIT qApp->applicationStateChanged(step.state);
    EXPECT_EQ(current->CaptionActive(), step.currentActive) << step.state;
    EXPECT_FALSE(other->CaptionActive()) << step.state;
  }
}

// A click on the zoom control closes the drop-down list of undo steps.
TEST_F(ImageFormTest, ZoomClickClosesTheUndoList) {
  InstallUndoHistory(program_);
  InstallUndoCommands(program_, *form_);
  program_.settings.UndoMem = int64_t{1} << 20;  // KB: the step stays in memory
  TImageForm* window = New(40, 30);
  ASSERT_TRUE(PushUndo(*program_.undo, window->Document(), "Eff", nullptr, -1, 0, 0, 0));
  DummyPopupPopup(program_, false);
  const QPointer<QWidget> list = program_.undo->openList;
  ASSERT_NE(list, nullptr);
  form_->Zoom->setValue(window->ZoomPos + 1);  // the user's click
  Settle();
  EXPECT_EQ(program_.undo->openList, nullptr);
  EXPECT_TRUE(list.isNull());  // closed, not only hidden
}

// "No next image" and "no previous image" are told in the message panel (the status
// bar's fourth), where there is room to read them, not in the narrow first panel.
TEST_F(ImageFormTest, NoNeighbourImageIsToldInTheMessagePanel) {
  QTemporaryDir folder;
  const QString only = folder.filePath("only.png");
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(only));
  TImageForm* window = New(8, 8);
  window->Document().fileName = only;
  const struct {
    void (*command)(Program&);
    const char* key;
  } cases[] = {{OpenNextBtnClick, "NoNextImg"}, {OpenPrevBtnClick, "NoPrevImg"}};
  for (const auto& c : cases) {
    c.command(program_);
    EXPECT_EQ(window->PanelText(3), Translate(QLatin1String(c.key))) << c.key;
    EXPECT_EQ(window->PanelText(0), QString()) << c.key;
    EXPECT_FALSE(Translate(QLatin1String(c.key)).isEmpty());
  }
}

// Every edge and corner of the frame sizes it, the opposite edges staying put; the
// border near a corner sizes both ways; the caption moves the frame. The border shows the
// matching sizing cursor.
TEST_F(ImageFormTest, FramesSizeFromEveryEdgeAndCorner) {
  TImageForm* window = New(100, 80);
  const QRect start(100, 100, 300, 200);
  const struct {
    const char* where;
    QPoint press;  // in the frame
    QPoint drag;
    QRect result;
    Qt::CursorShape cursor;
  } cases[] = {
      {"left", {1, 100}, {-20, 5}, {80, 100, 320, 200}, Qt::SizeHorCursor},
      {"right", {298, 100}, {20, 5}, {100, 100, 320, 200}, Qt::SizeHorCursor},
      {"top", {150, 1}, {5, -20}, {100, 80, 300, 220}, Qt::SizeVerCursor},
      {"bottom", {150, 198}, {5, 20}, {100, 100, 300, 220}, Qt::SizeVerCursor},
      {"top left", {1, 1}, {-20, -10}, {80, 90, 320, 210}, Qt::SizeFDiagCursor},
      {"top right", {298, 1}, {20, -10}, {100, 90, 320, 210}, Qt::SizeBDiagCursor},
      {"bottom left", {1, 198}, {-20, 10}, {80, 100, 320, 210}, Qt::SizeBDiagCursor},
      {"bottom right", {298, 198}, {20, 10}, {100, 100, 320, 210}, Qt::SizeFDiagCursor},
      {"top border near the left corner",
       {12, 0},
       {-20, -10},
       {80, 90, 320, 210},
       Qt::SizeFDiagCursor},
      {"right border near the bottom corner",
       {299, 190},
       {20, 10},
       {100, 100, 320, 210},
       Qt::SizeFDiagCursor},
      {"left edge past the least width",
       {1, 100},
       {250, 0},
       {304, 100, 96, 200},
       Qt::SizeHorCursor},
      {"caption", {150, 10}, {5, 7}, {105, 107, 300, 200}, Qt::ArrowCursor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    window->setGeometry(start);
    auto send = [window](QEvent::Type type, QPoint inWorkspace, Qt::MouseButtons buttons) {
      const QPointF local = inWorkspace - window->pos();
      QMouseEvent event(type, local, window->mapToGlobal(local),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                        Qt::NoModifier);
      QApplication::sendEvent(window, &event);
    };
    const QPoint pressed = start.topLeft() + c.press;
    send(QEvent::MouseMove, pressed, Qt::NoButton);
    EXPECT_EQ(window->cursor().shape(), c.cursor);
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    send(QEvent::MouseMove, pressed + c.drag, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pressed + c.drag, Qt::NoButton);
    EXPECT_EQ(window->geometry(), c.result);
  }
  // Inside the frame the parts keep the arrow whatever the border showed last.
  EXPECT_EQ(window->StatusBar->cursor().shape(), Qt::ArrowCursor);
}

}  // namespace

// Bars shown while the box was small go again once the content fits the box without them.
TEST(EventScrollBoxTest, ContentThatFitsTheBoxShowsNoBars) {
  TestApp();
  TEventScrollBox box(nullptr);
  QWidget content;
  box.SetContent(&content);
  box.resize(30, 20);
  box.show();
  box.SetRanges(180, 120);
  QCoreApplication::processEvents();
  ASSERT_LT(box.ClientSize().width(), 30);  // both bars while it is small
  box.resize(180, 120);
  QCoreApplication::processEvents();
  EXPECT_EQ(box.ClientSize(), QSize(180, 120));
  box.resize(179, 120);
  QCoreApplication::processEvents();
  EXPECT_LT(box.ClientSize().height(), 120);  // one pixel short: bars again
}
