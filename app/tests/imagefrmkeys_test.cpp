// The image windows' key map and the main window's keys and wheel (offscreen): the map as a
// table, the keys a focused control keeps, the colour steps, and in a real main window with
// image windows the zoom, scroll, window, colour, command and switch keys, the wheel, the
// fit toggle, and the view's repaints for the tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comps/tbuffer.h"
#include "document/zoom.h"
#include "editing/tools.h"
#include "editing/toolsinstall.h"
#include "help/helpinstall.h"
#include "shell/colorreadout.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagefrminput.h"
#include "window/imagefrmkeys.h"
#include "window/imagefrmscroll.h"
#include "window/mainfrm.h"
#include "window/zoomcontrol.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Qt reports a keypad key as the same key code plus the keypad modifier bit, so kPad is what tells
// the keypad's plus or 3 from the main row's in the tables below.
constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier, kShift = Qt::ShiftModifier,
                                kCtrl = Qt::ControlModifier, kAlt = Qt::AltModifier,
                                kPad = Qt::KeypadModifier;

// Compares ClassifyKey with a table that holds each mapped key beside near misses, such as an
// extra Shift or the keypad twin, because a modifier too many must turn a key into None instead of
// running its action.
TEST(ClassifyKeyTest, EveryKeyOfTheMapAndItsNeighbours) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    KeyAction action;
    // The two arguments depend on the action. ChooseWindow has the window's number from 1 in a,
    // with the digit 0 standing for 10. Zoom has the signed step in a. Scroll and ScrollTo have
    // the axis in a, 0 across and 1 down, and in b the distance or the end, 0 near and 1 far.
    // Command has 1 in b for the clipboard keys and Delete1, and 0 for Undo1.
    int a, b;
    // Empty for every action but Command, so a row can't ask for a command by mistake where none
    // is meant to run.
    std::optional<Cmd> command;
  };
  const Case cases[] = {
      {Qt::Key_3, kAlt, KeyAction::ChooseWindow, 3, 0, std::nullopt},
      {Qt::Key_0, kAlt, KeyAction::ChooseWindow, 10, 0, std::nullopt},
      {Qt::Key_3, kAlt | kShift, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_3, kAlt | kPad, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_F4, kAlt, KeyAction::CloseProgram, 0, 0, std::nullopt},
      {Qt::Key_Alt, kAlt, KeyAction::Swallow, 0, 0, std::nullopt},
      {Qt::Key_F1, kNone, KeyAction::ToolKey, 0, 0, std::nullopt},
      {Qt::Key_Escape, kNone, KeyAction::ToolKey, 0, 0, std::nullopt},
      {Qt::Key_Return, kNone, KeyAction::ClearFocus, 0, 0, std::nullopt},
      {Qt::Key_Enter, kPad, KeyAction::ClearFocus, 0, 0, std::nullopt},
      {Qt::Key_Plus, kPad, KeyAction::Zoom, 1, 0, std::nullopt},
      {Qt::Key_Plus, kPad | kShift, KeyAction::Zoom, 2, 0, std::nullopt},
      {Qt::Key_Minus, kPad, KeyAction::Zoom, -1, 0, std::nullopt},
      {Qt::Key_Minus, kPad | kShift, KeyAction::Zoom, -2, 0, std::nullopt},
      {Qt::Key_Plus, kNone, KeyAction::None, 0, 0,
       std::nullopt},  // the main row's plus is not the keypad's
      {Qt::Key_Plus, kPad | kCtrl, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_Z, kNone, KeyAction::ToggleFit, 0, 0, std::nullopt},
      {Qt::Key_Left, kNone, KeyAction::Scroll, 0, -16, std::nullopt},
      {Qt::Key_Right, kPad, KeyAction::Scroll, 0, 16, std::nullopt},
      {Qt::Key_Up, kNone, KeyAction::Scroll, 1, -16, std::nullopt},
      {Qt::Key_Down, kNone, KeyAction::Scroll, 1, 16, std::nullopt},
      {Qt::Key_Home, kNone, KeyAction::ScrollTo, 0, 0, std::nullopt},
      {Qt::Key_End, kNone, KeyAction::ScrollTo, 0, 1, std::nullopt},
      {Qt::Key_PageUp, kNone, KeyAction::ScrollTo, 1, 0, std::nullopt},
      {Qt::Key_PageDown, kNone, KeyAction::ScrollTo, 1, 1, std::nullopt},
      {Qt::Key_Z, kCtrl, KeyAction::Command, 0, 0, Cmd::Undo1},
      {Qt::Key_Z, kCtrl | kShift, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_C, kCtrl, KeyAction::Command, 0, 1, Cmd::Copy1},
      {Qt::Key_Insert, kCtrl, KeyAction::Command, 0, 1, Cmd::Copy1},
      {Qt::Key_X, kCtrl, KeyAction::Command, 0, 1, Cmd::Cut1},
      {Qt::Key_Delete, kShift, KeyAction::Command, 0, 1, Cmd::Cut1},
      {Qt::Key_V, kCtrl, KeyAction::Command, 0, 1, Cmd::Paste1},
      {Qt::Key_Insert, kShift, KeyAction::Command, 0, 1, Cmd::Paste1},
      {Qt::Key_Delete, kCtrl, KeyAction::Command, 0, 1, Cmd::Delete1},
      {Qt::Key_Delete, kNone, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_L, kCtrl, KeyAction::ToggleClipping, 0, 0, std::nullopt},
      {Qt::Key_T, kCtrl, KeyAction::ToggleAntiAlias, 0, 0, std::nullopt},
      {Qt::Key_PageDown, kCtrl, KeyAction::NoEffect, 0, 0, std::nullopt},
      {Qt::Key_5, kPad, KeyAction::NoEffect, 0, 0, std::nullopt},
      {Qt::Key_5, kNone, KeyAction::None, 0, 0, std::nullopt},
      {Qt::Key_Period, kNone, KeyAction::NoEffect, 0, 0, std::nullopt},
      {Qt::Key_A, kNone, KeyAction::None, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    // Puts the readable name of the key combination into a failure's message, since the rows are
    // otherwise told apart only by numbers.
    SCOPED_TRACE(QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString());
    const HotKey hotKey = ClassifyKey(c.key, c.modifiers);
    EXPECT_EQ(hotKey.action, c.action);
    EXPECT_EQ(hotKey.a, c.a);
    EXPECT_EQ(hotKey.b, c.b);
    // The command field counts only when the action is Command; for other actions it is replaced
    // by nullopt, so whatever value it holds there can't fail a row.
    EXPECT_EQ(hotKey.action == KeyAction::Command ? std::optional(hotKey.command) : std::nullopt,
              c.command);
  }
}

// Each tag bit names a group of keys that a focused control keeps from the key map. The rows pin
// the limits of each group as well as its members, since a group that is too wide would silence
// the program's own keys.
TEST(ControlKeepsKeyTest, TagBitsSayWhatAFocusedControlKeeps) {
  struct Case {
    int tag, key;
    Qt::KeyboardModifiers modifiers;
    bool kept;
  };
  // The digits group takes in the period and the keypad's plus and minus, but not the main row's
  // plus. The all-keys group gives up a key once Alt is held, even with Ctrl. The edit group holds
  // only without Shift, so Shift+Delete stays free for Cut1.
  const Case cases[] = {
      {0, Qt::Key_7, kNone, false},
      {kKeepsDigits, Qt::Key_7, kNone, true},
      {kKeepsDigits, Qt::Key_7, kPad, true},
      {kKeepsDigits, Qt::Key_Period, kNone, true},
      {kKeepsDigits, Qt::Key_Plus, kPad, true},
      {kKeepsDigits, Qt::Key_Minus, kPad, true},
      {kKeepsDigits, Qt::Key_Plus, kNone, false},
      {kKeepsDigits, Qt::Key_Left, kNone, false},
      {kKeepsAllKeys, Qt::Key_Z, kNone, true},
      {kKeepsAllKeys, Qt::Key_C, kCtrl, true},
      {kKeepsAllKeys, Qt::Key_C, kCtrl | kAlt, false},
      {kKeepsEditKeys, Qt::Key_Left, kNone, true},
      {kKeepsEditKeys, Qt::Key_PageDown, kPad, true},
      {kKeepsEditKeys, Qt::Key_Backspace, kNone, true},
      {kKeepsEditKeys, Qt::Key_Delete, kNone, true},
      {kKeepsEditKeys, Qt::Key_Delete, kShift, false},
      {kKeepsEditKeys, Qt::Key_Left, kShift, false},
      {kKeepsEditKeys, Qt::Key_7, kNone, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ControlKeepsKey(c.tag, c.key, c.modifiers), c.kept)
        << "tag " << c.tag << " key " << c.key;
}

TEST(ColourReadoutTest, HueSaturationValueInDecimalAndHexadecimal) {
  // Hexadecimal hue is padded to three digits because it can exceed 255: 359 is 1 * 256 + 6 * 16 +
  // 7, hence 167. Saturation and value fit in two digits. The decimal form has no padding.
  EXPECT_EQ(HsvReadout(359, 255, 0, false), "h:359 s:255 v:0");
  EXPECT_EQ(HsvReadout(359, 255, 0, true), "h:167 s:FF v:00");
  EXPECT_EQ(HsvReadout(10, 11, 12, true), "h:00A s:0B v:0C");
  // The readout takes red from the high byte, so 0xFF0000 has to read as full red and not as blue.
  EXPECT_EQ(ColorReadout(0xFF0000, true), "r:FF g:00 b:00");
}

TEST(ImageRectInViewTest, CornersInEitherOrderWithAViewPixelMargin) {
  // left = trunc(x1 z - 1), top = trunc(y1 z - 1), right = trunc(x2 z + 1), bottom likewise;
  // right and bottom exclusive.
  EXPECT_EQ(ImageRectInView(2, 3, 5, 7, 2.0), QRect(QPoint(3, 5), QPoint(10, 14)));
  // The same rectangle with its corners swapped: the result must match the line above, so the
  // corners are sorted before the margin is added.
  EXPECT_EQ(ImageRectInView(5, 7, 2, 3, 2.0), QRect(QPoint(3, 5), QPoint(10, 14)));
  // The margin may reach outside the image: 0 * 1 - 1 gives -1 on the left and top, and 4 * 1 + 1
  // gives an exclusive 5, written as 4 because QRect's second corner is inclusive.
  EXPECT_EQ(ImageRectInView(0, 0, 4, 4, 1.0), QRect(QPoint(-1, -1), QPoint(4, 4)));
  // At 1/2: trunc(3 * 0.5 - 1) = 0, trunc(9 * 0.5 + 1) = 5.
  EXPECT_EQ(ImageRectInView(3, 3, 9, 9, 0.5), QRect(QPoint(0, 0), QPoint(4, 4)));
}

// A tool that counts what the image window asks of it.
class CountingTool : public P_icon {
 public:
  // Draws nothing and only counts, so a test can tell which view's painting reached the current
  // tool.
  void PaintOverlay() override { ++overlays; }
  // Set by a test through the field below; while it is true, the clipboard keys are left to the
  // tool instead of running their commands.
  bool TakesText() const override { return takesText; }
  int overlays = 0;
  bool takesText = false;
};

// A real main window with image windows, undo history and tools installed, where the commands,
// help requests and colour keys end in lists the tests can inspect.
class ImageKeysTest : public ::testing::Test {
 protected:
  // The settings are fixed before the main window is built, so each test starts from the same
  // known values. The tests rely on them: clipping starts on and anti-aliasing off.
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.FixZoom = false;
    program_.settings.Clipping = true;
    program_.settings.AntiAlias = false;
    program_.settings.ColorInHex = false;
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.DrawCol = SwapColorBytes(0x102030);
    program_.settings.BgndCol = SwapColorBytes(0xA0B0C0);
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 800);
    form_->show();
    // Taken after show(), when the layout has given the workspace its size, and before the image
    // windows are installed.
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    tools_ = &InstallTools(program_, *form_);
    program_.units.Call<op::SelectDefaultTool>();
    // These handlers only log the command's name, so a test can compare which commands the keys
    // ran, and in what order, without an image being edited.
    for (const Cmd command : {Cmd::Undo1, Cmd::Copy1, Cmd::Cut1, Cmd::Paste1, Cmd::Delete1})
      program_.units.Command(command, [this, command] { ran_.push_back(CommandName(command)); });
    program_.units.Provide<op::ShowHelp>([this](int context) { help_.push_back(context); });
    // Returning true says that the key was used. Every call is logged first, whether or not the
    // key is claimed.
    program_.units.Provide<op::ColourKeyDown>([this](int key, int modifiers) {
      colourKeys_.push_back({key, modifiers});
      // The colours unit uses Shift+Right.
      return key == Qt::Key_Right && (modifiers & Qt::ShiftModifier) != 0;
    });
    // The key handler is a child of the main window, so this pointer is valid only until TearDown
    // resets form_.
    keys_ = form_->findChild<ImageKeys*>();
    ASSERT_NE(keys_, nullptr);
  }
  void TearDown() override {
    // Works on a copy of the list, because each window takes itself out of ImgForms as it is
    // destroyed and would change the list under the loop. The windows go before the main window
    // that hosts them.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    // Runs deletions still queued by deleteLater while program_ is alive. The units are cleared
    // last; their handlers capture this fixture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    program_.units.Clear();
  }
  TImageForm* Open(int width, int height) {
    auto* window = qobject_cast<TImageForm*>(
        NewImageWindow(program_.workspace, program_.units, width, height, QString()));
    // Keeps the timer from firing later, when a test processes events, and changing state between
    // two checks.
    form_->ImageChangeTimer.stop();
    return window;
  }
  // A key pressed and released where the windowing system delivers it: at the focused
  // widget, or at the active main window.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Chosen once, before the press, so the release goes to the same widget even when the press
    // itself moves the focus, as Esc and Enter do.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
    // Qt's codes from 0x20 to 0x7E equal the ASCII characters, so Key_Plus (0x2B) carries the text
    // "+" and a line edit can type it. Keys such as Left lie far above that range and carry no
    // text, nor do Ctrl and Alt combinations.
    const bool printable = key >= 0x20 && key < 0x7F && !(modifiers & (kCtrl | kAlt));
    const QString text = printable ? QString(QChar(key)) : QString();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
  }
  void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers) {
    const QPointF at(5, 5);
    // The turn goes in as the vertical angle, where 120 is one notch of an ordinary wheel, and the
    // pixel distance stays empty. Ctrl does not change the event's axis; turning it into a
    // sideways scroll is up to the receiver.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  }
  // A line edit on a tool bar of the main window, focused.
  QLineEdit* FocusedEdit(int tag) {
    auto* bar = new QToolBar(form_.get());
    form_->AddOptionBar(bar);
    auto* edit = new QLineEdit(bar);
    bar->addWidget(edit);
    // The key handling reads this property and treats it as the tag bits that ControlKeepsKey
    // tests; 0 means that the control keeps no key by its tag.
    edit->setProperty("Tag", tag);
    bar->show();
    // A widget gets the keyboard focus only in an active window; otherwise setFocus is merely
    // remembered. The events are then processed so that the activation arrives before a test
    // checks the focus.
    form_->activateWindow();
    edit->setFocus();
    QCoreApplication::processEvents();
    return edit;
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  ToolSwitch* tools_ = nullptr;
  ImageKeys* keys_ = nullptr;
  std::vector<std::string> ran_;
  std::vector<int> help_;
  std::vector<std::pair<int, int>> colourKeys_;
};

TEST_F(ImageKeysTest, KeypadPlusAndMinusZoomWithinTheRangeAndTheControlFollows) {
  TImageForm* window = Open(40, 30);
  SetZoomPosition(program_.workspace, 3);
  ApplyZoom(program_);
  Press(Qt::Key_Minus, kPad);
  EXPECT_EQ(ZoomPosition(program_.workspace), 2);
  EXPECT_EQ(form_->Zoom->value(), 2);
  EXPECT_EQ(window->ZoomFactor, 2.0);
  Press(Qt::Key_Plus, kPad | kShift);
  EXPECT_EQ(ZoomPosition(program_.workspace), 4);
  // Two steps from 31 would be 33, so the position stops at 32, and one more plus leaves it there.
  // The lower end works alike: -7 less 2 stops at -8.
  SetZoomPosition(program_.workspace, 31);
  Press(Qt::Key_Plus, kPad | kShift);
  EXPECT_EQ(ZoomPosition(program_.workspace), 32);
  Press(Qt::Key_Plus, kPad);
  EXPECT_EQ(ZoomPosition(program_.workspace), 32);
  SetZoomPosition(program_.workspace, -7);
  Press(Qt::Key_Minus, kPad | kShift);
  EXPECT_EQ(ZoomPosition(program_.workspace), -8);
  Press(Qt::Key_Minus, kPad);
  EXPECT_EQ(ZoomPosition(program_.workspace), -8);
  // The main row's plus, and the keypad's with Ctrl, are not zoom keys.
  SetZoomPosition(program_.workspace, 2);
  Press(Qt::Key_Plus, kNone);
  Press(Qt::Key_Plus, kPad | kCtrl);
  EXPECT_EQ(ZoomPosition(program_.workspace), 2);
}

TEST_F(ImageKeysTest, ArrowAndPageKeysScrollTheCurrentWindow) {
  TImageForm* window = Open(400, 300);
  // At zoom 4 the view is 1600 x 1200, far larger than the window, so from 100 there is room to
  // scroll both ways.
  SetZoomPosition(program_.workspace, 4);
  ApplyZoom(program_);
  TEventScrollBox& box = *window->MaxSize;
  box.SetPositions(100, 100);
  // Each row starts from where the row before it ended. Home therefore changes only x and leaves y
  // at 100, and PgUp then brings y to 0 with x already there.
  const struct {
    int key;
    int x, y;
  } steps[] = {{Qt::Key_Right, 116, 100}, {Qt::Key_Left, 100, 100}, {Qt::Key_Down, 100, 116},
               {Qt::Key_Up, 100, 100},    {Qt::Key_Home, 0, 100},   {Qt::Key_PageUp, 0, 0}};
  for (const auto& step : steps) {
    Press(step.key);
    EXPECT_EQ(box.HorzPosition(), step.x) << step.key;
    EXPECT_EQ(box.VertPosition(), step.y) << step.key;
  }
  // End and PgDn go to the far edges: the bars stop at their ends.
  Press(Qt::Key_End);
  Press(Qt::Key_PageDown);
  // The farthest position is the zoomed width less the visible part: 400 * 4 = 1600, minus the
  // client's width.
  EXPECT_EQ(box.HorzPosition(), 1600 - box.ClientSize().width());
  EXPECT_EQ(box.VertPosition(), 1200 - box.ClientSize().height());
}

TEST_F(ImageKeysTest, TheWheelScrollsHalfItsTurnEvenWhereNoImageIs) {
  TImageForm* window = Open(400, 300);
  SetZoomPosition(program_.workspace, 4);
  ApplyZoom(program_);
  TEventScrollBox& box = *window->MaxSize;
  box.SetPositions(300, 300);
  Wheel(form_.get(), 120, kNone);  // over the main window's own bars
  EXPECT_EQ(box.VertPosition(), 240);
  // Ctrl turns the wheel sideways: -240 halved and subtracted from 300 gives 420, while the
  // vertical position stays at 240.
  Wheel(form_.get(), -240, kCtrl);
  EXPECT_EQ(box.HorzPosition(), 420);
  // An ignored wheel event passes on to the parent widgets. The exact 240 - 60 = 180 shows that
  // the turn is counted once on its way, and not again by the scroll box.
  Wheel(window->ShowBuf, 120, kNone);
  EXPECT_EQ(box.VertPosition(), 180);
  Wheel(box.viewport(), 120, kCtrl);
  EXPECT_EQ(box.HorzPosition(), 360);
}

TEST_F(ImageKeysTest, AltAndADigitChooseAWindowThatExists) {
  std::vector<TImageForm*> windows;
  for (int i = 0; i < 10; ++i) windows.push_back(Open(8, 8));
  ASSERT_EQ(program_.workspace.ImageForm, windows[9]);
  Press(Qt::Key_3, kAlt);
  EXPECT_EQ(program_.workspace.ImageForm, windows[2]);
  Press(Qt::Key_0, kAlt);
  EXPECT_EQ(program_.workspace.ImageForm, windows[9]);
  // Leaves the first two windows. The remaining pointers in the vector are dangling from here on,
  // so only windows[0] and windows[1] may be used.
  for (int i = 9; i >= 2; --i) delete windows[i];
  Press(Qt::Key_1, kAlt);
  EXPECT_EQ(program_.workspace.ImageForm, windows[0]);
  Press(Qt::Key_3, kAlt);  // two windows left
  EXPECT_EQ(program_.workspace.ImageForm, windows[0]);
}

TEST_F(ImageKeysTest, EditKeysRunTheirCommandsUnlessTypedTextTakesThem) {
  Open(8, 8);
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
      {Qt::Key_Z, kCtrl},       {Qt::Key_C, kCtrl},       {Qt::Key_Insert, kCtrl},
      {Qt::Key_X, kCtrl},       {Qt::Key_Delete, kShift}, {Qt::Key_V, kCtrl},
      {Qt::Key_Insert, kShift}, {Qt::Key_Delete, kCtrl}};
  // Eight keys for five commands: Copy1, Cut1 and Paste1 each have two, which is why their names
  // come in pairs in the expected list.
  for (const auto& [key, modifiers] : keys) Press(key, modifiers);
  EXPECT_EQ(ran_, (std::vector<std::string>{"Undo1", "Copy1", "Copy1", "Cut1", "Cut1", "Paste1",
                                            "Paste1", "Delete1"}));
  // A tool that takes text keeps the clipboard keys; Undo still runs.
  CountingTool typing;
  typing.takesText = true;
  // The tool is a local object, so the default tool must be selected again before this test
  // returns, or the switch would keep a pointer to a destroyed tool.
  tools_->SelectTool(typing, true);
  ran_.clear();
  for (const auto& [key, modifiers] : keys) Press(key, modifiers);
  EXPECT_EQ(ran_, (std::vector<std::string>{"Undo1"}));
  // So does a control of the main window with the focus.
  program_.units.Call<op::SelectDefaultTool>();
  // With tag 0 the control claims no key for itself, so it is the focus alone that holds back the
  // clipboard command here.
  QLineEdit* edit = FocusedEdit(0);
  ASSERT_EQ(QApplication::focusWidget(), edit);
  ran_.clear();
  Press(Qt::Key_C, kCtrl);
  EXPECT_TRUE(ran_.empty());
}

TEST_F(ImageKeysTest, AFocusedControlKeepsTheKeysItsTagNamesAndGivesUpTheFocusOnEscOrEnter) {
  Open(40, 30);
  SetZoomPosition(program_.workspace, 2);
  ApplyZoom(program_);
  QLineEdit* edit = FocusedEdit(kKeepsDigits);
  ASSERT_EQ(QApplication::focusWidget(), edit);
  Press(Qt::Key_Plus, kPad);
  EXPECT_EQ(ZoomPosition(program_.workspace), 2);
  EXPECT_EQ(edit->text(), "+");  // the control got it
  // The tag is looked up at each key press, so changing it on the focused control takes effect at
  // once: the same key now zooms from 2 to 3.
  edit->setProperty("Tag", 0);
  Press(Qt::Key_Plus, kPad);
  EXPECT_EQ(ZoomPosition(program_.workspace), 3);
  // Esc takes the focus from the control; the tool stays.
  P_icon* const tool = tools_->CurrentTool();
  Press(Qt::Key_Escape);
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(tools_->CurrentTool(), tool);
  edit->setFocus();
  Press(Qt::Key_Return);
  EXPECT_FALSE(edit->hasFocus());
  // Without a focused control Esc and F1 go to the tool: the picker's help context.
  Press(Qt::Key_F1);
  EXPECT_EQ(help_, std::vector<int>{200});
}

TEST_F(ImageKeysTest, KeysTheToolsLeaveAreOfferedToTheColourKeys) {
  Open(8, 8);
  Press(Qt::Key_Right, kShift);
  // Press sends a press and a release, so a single entry also shows that the release is not
  // offered to the colour keys.
  ASSERT_EQ(colourKeys_.size(), 1u);
  EXPECT_EQ(colourKeys_[0].first, Qt::Key_Right);
  // Only the Shift bit is compared, which leaves room for other bits in the modifiers passed on.
  EXPECT_EQ(colourKeys_[0].second & static_cast<int>(Qt::ShiftModifier),
            static_cast<int>(Qt::ShiftModifier));
}

TEST_F(ImageKeysTest, CtrlLAndCtrlTToggleTheirSettings) {
  TImageForm* window = Open(8, 8);
  // Clipping starts on, so the first press turns it off and the second brings it back.
  Press(Qt::Key_L, kCtrl);
  EXPECT_FALSE(program_.settings.Clipping);
  Press(Qt::Key_L, kCtrl);
  EXPECT_TRUE(program_.settings.Clipping);
  Press(Qt::Key_T, kCtrl);
  EXPECT_TRUE(program_.settings.AntiAlias);
  // The window's button has to follow a change made by key, not just the setting.
  EXPECT_TRUE(window->AntiAliasBtn->isChecked());
}

TEST_F(ImageKeysTest, ZFitsTheImageIntoItsWindowAndBringsTheZoomBack) {
  TImageForm* window = Open(600, 400);
  SetZoomPosition(program_.workspace, 3);
  ApplyZoom(program_);
  // Measured before the key is pressed, because the expected fit is worked out from the box as it
  // was then. At zoom 3 the image is 1800 x 1200, larger than the whole main window, so it can't
  // fit already.
  const int width = window->MaxSize->width(), height = window->MaxSize->height();
  Press(Qt::Key_Z);
  const double fit = std::min(double(width) / 600, double(height) / 400);
  // The factor in force before the fit is remembered, and the next Z goes back to it instead of
  // fitting again.
  EXPECT_EQ(keys_->ZoomBeforeFit, 3.0);
  EXPECT_EQ(ZoomPosition(program_.workspace), ZoomPositionFor(fit));
  // The small allowance covers rounding of the zoom factor; beyond it the image would no longer
  // fit its box.
  EXPECT_LE(window->ZoomFactor, fit + 0.005);
  Press(Qt::Key_Z);
  EXPECT_EQ(ZoomPosition(program_.workspace), 3);
  // Already within the window and nothing remembered: nothing changes.
  keys_->ZoomBeforeFit = 0;
  SetZoomPosition(program_.workspace, -8);
  ApplyZoom(program_);
  Press(Qt::Key_Z);
  EXPECT_EQ(ZoomPosition(program_.workspace), -8);
}

TEST_F(ImageKeysTest, TheCurrentViewPaintsTheToolsOverlay) {
  TImageForm* first = Open(16, 16);
  TImageForm* second = Open(16, 16);
  CountingTool tool;
  tools_->SelectTool(tool, true);
  ASSERT_EQ(program_.workspace.ImageForm, second);
  // grab() paints the view at once, without waiting for events, so the counter can be read on the
  // next line. Only the current window's view may call the tool.
  first->ShowBuf->grab();
  EXPECT_EQ(tool.overlays, 0);
  second->ShowBuf->grab();
  // Not compared with an exact count, since one grab may paint the view more than once.
  EXPECT_GT(tool.overlays, 0);
  // The counting tool is about to go out of scope and must not stay selected while TearDown
  // destroys the windows.
  program_.units.Call<op::SelectDefaultTool>();
}

}  // namespace
