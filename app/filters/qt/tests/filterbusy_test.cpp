// A filter run in the assembled program (main window, image windows, undo commands, the
// effects unit and the filters unit, offscreen): while it runs the program takes no input
// but Cancel, a second filter is refused, a module that raises an exception is reported
// and changes nothing, and the effect host keeps its busy and Cancel afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "editing/toolsinstall.h"
#include "effects/effecthost.h"
#include "effects/effectsinstall.h"
#include "filters/qt/filtersinstall.h"
#include "filters/qt/photoshopfilters.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/programtitle.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/fixtures.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

constexpr int kWidth = 19, kHeight = 13;

class FilterBusy : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.UndoDir = undo_.path() + "/";
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(800, 600);
    form_->show();
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    InstallUndoCommands(program_, *form_);
    program_.tools = &InstallTools(program_, *form_);
    InstallEffects(program_, *form_);
    host_ = program_.effects;
    filters_ = &InstallPhotoshopFilters(program_, *form_);
    const QString module = QString::fromStdString(TestModulePath("testfilters.8bf"));
    for (const char* entry : {"InvertTiles", "PolledInvert", "ThrowFilter"})
      filters_->AddPhotoshopFilter(module + "#" + entry, "Tests", entry);
    window_ = qobject_cast<TImageForm*>(
        NewImageWindow(program_.workspace, program_.units, kWidth, kHeight, QString()));
    ASSERT_NE(window_, nullptr);
    UDBuffer& doc = Doc();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        doc.At(x, y) = uint32_t(x * 13 + y * 7) * 0x010305u & 0xFFFFFF;
  }
  void TearDown() override {
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  UDBuffer& Doc() { return window_->Document(); }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < kHeight; ++y) out.insert(out.end(), Doc().Row(y), Doc().Row(y) + kWidth);
    return out;
  }
  QAction* Item(const QString& name) {
    for (QAction* action : filters_->AdobeMenu()->findChildren<QAction*>())
      if (action->text() == "&" + name) return action;
    return nullptr;
  }
  // Runs once, from inside the next filter run (its first poll lets events through).
  void DuringTheRun(std::function<void()> act) { QTimer::singleShot(0, form_.get(), act); }
  // Ctrl+Z where the windowing system delivers it: at the focused widget, or at the main
  // window.
  void PressCtrlZ() {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  EffectHost* host_ = nullptr;
  PhotoshopFilters* filters_ = nullptr;
  TImageForm* window_ = nullptr;
};

TEST_F(FilterBusy, WhileAFilterRunsOnlyCancelCounts) {
  // One step to undo, so that an Undo let through would show.
  const std::vector<uint32_t> original = Pixels();
  Item("InvertTiles")->trigger();
  const std::vector<uint32_t> inverted = Pixels();
  ASSERT_NE(inverted, original);
  UndoEntry* earlier = HistoryOf(Doc()).Newest(false);
  ASSERT_NE(earlier, nullptr);

  bool acted = false;
  DuringTheRun([&] {
    acted = true;
    EXPECT_TRUE(program_.units.Call<op::OperationRunning>());
    PressCtrlZ();  // Undo must wait for the run
    EXPECT_EQ(Pixels(), inverted);
    EXPECT_EQ(HistoryOf(Doc()).Newest(false), earlier);
    Item("InvertTiles")->trigger();  // a second filter is refused
    EXPECT_EQ(Pixels(), inverted);
    EXPECT_EQ(HistoryOf(Doc()).Newest(false), earlier);
    EXPECT_FALSE(window_->close());  // nor does the window close
  });
  Item("PolledInvert")->trigger();
  ASSERT_TRUE(acted);
  EXPECT_EQ(Pixels(), original);  // inverted twice
  ASSERT_NE(HistoryOf(Doc()).Newest(false), nullptr);
  EXPECT_EQ(HistoryOf(Doc()).Newest(false)->actionKey, "PolledInvert");
  EXPECT_EQ(HistoryOf(Doc()).Newest(false)->next, earlier);
  EXPECT_FALSE(program_.units.Call<op::OperationRunning>());

  // Afterwards input counts again.
  PressCtrlZ();
  EXPECT_EQ(Pixels(), inverted);
}

TEST_F(FilterBusy, CancelStopsTheRunAndChangesNothing) {
  const std::vector<uint32_t> original = Pixels();
  DuringTheRun([&] {
    ASSERT_TRUE(window_->CancelProgressBtn->isVisible());
    window_->CancelProgressBtn->click();
  });
  Item("PolledInvert")->trigger();
  EXPECT_EQ(Pixels(), original);
  EXPECT_EQ(HistoryOf(Doc()).Newest(false), nullptr);
  EXPECT_FALSE(window_->CancelProgressBtn->isVisible());
}

TEST_F(FilterBusy, AModuleThatRaisesIsReportedAndTheProgramGoesOn) {
  Item("InvertTiles")->trigger();
  UndoStep(Doc(), true);  // one step on each list
  const std::vector<uint32_t> before = Pixels();
  UndoEntry* undo = HistoryOf(Doc()).Newest(false);
  UndoEntry* redo = HistoryOf(Doc()).Newest(true);
  ASSERT_NE(redo, nullptr);
  MessageBoxResponder responder;
  Item("ThrowFilter")->trigger();
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, "the module's own failure");
  EXPECT_EQ(responder.shown()[0].caption, kProgramTitle);
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(HistoryOf(Doc()).Newest(false), undo);
  EXPECT_EQ(HistoryOf(Doc()).Newest(true), redo);
  EXPECT_FALSE(program_.units.Call<op::OperationRunning>());
  EXPECT_TRUE(window_->isVisible());
  // The host is ready for the next run.
  Item("InvertTiles")->trigger();
  EXPECT_NE(Pixels(), before);
}

TEST_F(FilterBusy, AfterAFilterRunTheEffectHostStillShowsBusyAndStops) {
  Item("InvertTiles")->trigger();
  // An effect run as the effect host starts and ends one.
  host_->progress.BeginPercentProgress();
  EXPECT_TRUE(program_.units.Call<op::OperationRunning>());
  EXPECT_FALSE(window_->close());
  EXPECT_FALSE(host_->progress.ProgressIdle);
  window_->CancelProgressBtn->show();
  window_->CancelProgressBtn->click();
  EXPECT_TRUE(host_->progress.ProgressIdle) << "Cancel reaches the effect host";
  host_->progress.EndProgress();
  EXPECT_FALSE(program_.units.Call<op::OperationRunning>());
}

}  // namespace
