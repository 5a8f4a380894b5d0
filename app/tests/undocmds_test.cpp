// The Undo and Redo commands on the main window: menu items, the button hints naming the
// step, and the tool's click sequence that holds them back.
#include <gtest/gtest.h>

#include <QAction>
#include <QHelpEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/qt_app.h"
#include "support/program_setup.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

using rasterkit::Pair;

namespace {

// One step is recorded between two fills of a 4 x 4 document, so the pixel at (0, 0) tells which
// state is showing: 2 before the undo, 1 after it, 2 again after the redo.
TEST(UndoCommands, MenuItemsStepAndButtonsNameTheStep) {
  TestApp();
  Program program;
  QTemporaryDir config, undo;
  // Has to come before the form is built, so that user-scope INI settings land in the temporary
  // directory and not in the real profile.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
  program.programDir = BuiltProgramDir();
  program.units.Clear();
  program.units.Provide<op::AskLevel>([] {});
  int phase = 0, suspended = 0;
  // Captured by reference: assigning phase further down changes what the next command sees.
  program.units.Provide<op::ToolPhase>([&phase] { return phase; });
  program.units.Provide<op::SuspendTool>([&suspended] { ++suspended; });
  program.settings.UndoDir = undo.path() + "/";
  program.settings.UndoMem = int64_t{1} << 30;
  {
    TMainForm form(program);
    InstallUndoHistory(program);
    InstallUndoCommands(program, form);
    auto* window = new DocWindow(program.workspace, form.WorkspaceWidget());
    program.workspace.ImageForm = window;
    program.workspace.ActiveBuffer = &window->doc;
    window->doc.Alloc(Pair<int>(4, 4));
    window->doc.Box(window->doc.Bounds(), 1);
    // Pushed while the pixels are still 1; after the next fill the undo would have nothing
    // different to bring back.
    ASSERT_TRUE(PushUndo(*program.undo, window->doc, "DelSel", nullptr, -1, 0, 0, 0));
    window->doc.Box(window->doc.Bounds(), 2);

    EXPECT_EQ(UndoButtonHint(program.workspace, false), "Undo DelSel");
    EXPECT_EQ(UndoButtonHint(program.workspace, true), "Redo");
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), form.UndoBtn->mapToGlobal(QPoint(1, 1)));
    // sendEvent delivers synchronously, so the tooltip can be read on the next line without
    // hovering or waiting.
    QCoreApplication::sendEvent(form.UndoBtn, &tip);
    EXPECT_EQ(form.UndoBtn->toolTip(), "Undo DelSel");

    phase = 1;  // a click sequence is under way: nothing happens
    form.Command(Cmd::Undo1)->trigger();
    // The step is still listed and the tool was not suspended, so the refusal left both untouched.
    EXPECT_NE(HistoryOf(window->doc).undoList, nullptr);
    EXPECT_EQ(suspended, 0);

    phase = 0;
    form.Command(Cmd::Undo1)->trigger();
    // The only step has left the undo list, and its name now shows on the redo side.
    EXPECT_EQ(HistoryOf(window->doc).undoList, nullptr);
    EXPECT_EQ(window->doc.At(0, 0), 1u);
    EXPECT_EQ(UndoButtonHint(program.workspace, true), "Redo DelSel");
    EXPECT_EQ(suspended, 1);
    EXPECT_EQ(window->captionUpdates, 1);

    form.Command(Cmd::Redo1)->trigger();
    EXPECT_EQ(window->doc.At(0, 0), 2u);
    EXPECT_EQ(HistoryOf(window->doc).redoList, nullptr);
    delete window;
  }
  // Drops the lambdas that refer to phase and suspended before those locals go away; program is
  // destroyed after them.
  program.units.Clear();
}

}  // namespace
