// The effect dialog offscreen with real test libraries: the rows built from a descriptor
// and the values they give, Preset, Enter and the close box during a run, the plug-ins'
// control changes for every type, Browse, the instant preview of a dragged scroll bar, OK
// with its undo entry, image choices and point positions on wide images.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstring>
#include <memory>

#include "comps/tbuffer.h"
#include "effects/compform.h"
#include "effects/effectmenus.h"
#include "effecttestkit.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "undo/undofrm.h"

using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// The blocks are plain byte arrays, so the value is copied out with memcpy rather than read
// through a cast pointer, which would need the right type and alignment.
int32_t IntAt(const unsigned char* block, size_t offset) {
  int32_t value;
  std::memcpy(&value, block + offset, 4);
  return value;
}

// The radius sits at offset 4, which is no multiple of 8, so a double there can be read by copying
// but not through a double pointer.
double RealAt(const unsigned char* block, size_t offset) {
  double value;
  std::memcpy(&value, block + offset, 8);
  return value;
}

// Offsets of the values of "All Rows" (I, F, B, T, C, S, L, O, P, G).
enum : size_t {
  // The values follow each other without padding: the 8-byte radius at 4 puts the next value at
  // 12. The button and text rows (3 and 4) take no space, and a point takes 4 bytes for both
  // coordinates.
  kCount = 0,
  kRadius = 4,
  kInvert = 12,
  kAmount = 16,
  kMode = 20,
  kColour = 24,
  kCentre = 28,
  kOther = 32
};

// Wires a program, a tool, an effect host and the dialog together without a real screen. The hooks
// record what the dialog asks for in hotKeys_ and browsed_, and each test starts with one 64 x 48
// window as the active image.
class CompFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(undoDir_.isValid());
    program_.settings.UndoDir = undoDir_.path();
    program_.settings.Clipping = false;
    InstallUndoHistory(program_);
    // The message callback reaches the tool through host_, which is still empty while this
    // constructor runs, so a message can be handled only after the assignment.
    host_ = std::make_unique<EffectHost>(
        context_, program_, tools_, ui_, view_, [] { return uint64_t{1000}; },
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          return host_->tool.HandleEffectMessage(msg, wParam, lParam);
        });
    CompFormHooks hooks;
    hooks.viewOnScreen = [] { return QRect(100, 50, 640, 480); };
    hooks.screenArea = [] { return QRect(0, 0, 1280, 1024); };
    hooks.hotKeys = [this](int key, Qt::KeyboardModifiers) { hotKeys_.push_back(key); };
    // Stands in for the colour editor and reports 0x123456 at once, before the hook returns, so a
    // click on a swatch is complete when the call comes back.
    hooks.editColor = [](const QString&, QColor,
                         const std::function<void(const QColor&)>& changed) {
      changed(QColor(0x12, 0x34, 0x56));
    };
    hooks.openBrowser = [this](intptr_t item) { browsed_.push_back(item); };
    imageMenu_ = std::make_unique<QMenu>();
    hooks.imageMenu = imageMenu_.get();
    // The form takes a reference to the host, so the host must exist first. The tool in turn gets
    // a plain pointer to the form, while form_ keeps the ownership.
    form_ = std::make_unique<TCompForm>(*host_, ui_, hooks);
    host_->tool.SetDialog(form_.get());
    // The scan has to be open before Register reports a library to the catalog. The folder need
    // not exist, since the tests report the libraries themselves.
    host_->catalog.BeginScan("/nowhere/", {0, 740, 19}, {}, probe_);
    AddWindow(64, 48);
  }
  void TearDown() override {
    // The tool is deselected while the form, host and image are still alive. Then the form goes
    // before the menu and the host it refers to, and the windows go last; the workspace pointers
    // are cleared because they would point at a deleted window.
    tools_.SelectTool(tools_.NoTool, false);
    form_.reset();
    imageMenu_.reset();
    host_.reset();
    windows_.clear();
    program_.workspace.ImageForm = nullptr;
    program_.workspace.ActiveBuffer = nullptr;
  }

  // The newest window becomes the active one, so a second call changes what Doc() and the next
  // effect work on. The returned reference stays valid when windows_ grows, because the vector
  // moves the pointers and not the windows.
  UDBuffer& AddWindow(int width, int height) {
    windows_.push_back(std::make_unique<DocWindow>(program_.workspace));
    UDBuffer& doc = windows_.back()->doc;
    doc.Alloc(Pair<int>(width, height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        doc.At(x, y) = static_cast<uint32_t>((x * 7) << 16 | (y * 5) << 8 | (x ^ y)) | 0x01000000u;
    program_.workspace.ImageForm = windows_.back().get();
    program_.workspace.ActiveBuffer = &doc;
    return doc;
  }
  UDBuffer& Doc() { return *program_.workspace.ActiveBuffer; }

  // Returns the index of the last effect in the table, which is the new one only if the library
  // was accepted. A library reported after FolderFound belongs to that folder's category.
  int Register(const std::string& library) {
    host_->catalog.FileFound(TestEffect(library));
    BuildEffectMenus(
        *imageMenu_, host_->catalog, [](int) {}, [](int) {});
    return host_->catalog.EffectCount() - 1;
  }
  // Starts the effect; its dialog is then open.
  void Start(int index) {
    host_->EffectMenuClick(index);
    ASSERT_TRUE(host_->tool.Active());
    ASSERT_TRUE(form_->isVisible());
  }
  // Parameters count from 1 as in the descriptor, rows from 0, hence the - 1. A control of another
  // class gives null, so T also states which widget the row must have.
  template <class T>
  T* Control(int parameter) const {
    return dynamic_cast<T*>(form_->Row(parameter - 1).control);
  }
  // The second widget of a row is the number label of a slider, the y field of a point, or the
  // window number of an image choice.
  template <class T>
  T* Second(int parameter) const {
    return dynamic_cast<T*>(form_->Row(parameter - 1).second);
  }
  // Points at the tool's live values, which change with each edit. A test that compares before and
  // after has to copy the block first.
  const unsigned char* Edited() const { return host_->tool.EditedValues; }
  int UndoCount() {
    int n = 0;
    for (UndoEntry* e = HistoryOf(Doc()).undoList; e; e = e->next) ++n;
    return n;
  }
  // sendEvent delivers the press directly and returns after it is handled, so the result can be
  // checked on the next line. The event carries no text, so a digit key types nothing into a
  // field.
  void Key(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
  }

  QTemporaryDir undoDir_;
  QObject context_;
  Program program_;
  // Members are built in the order of declaration: the tool host needs program_, and the tool
  // switch needs the tool host. Keep these three in this order.
  WorkspaceToolHost toolHost_{program_.workspace};
  ToolSwitch tools_{toolHost_};
  TestUi ui_;
  TestView view_;
  TestProbe probe_;
  std::unique_ptr<QMenu> imageMenu_;
  std::unique_ptr<EffectHost> host_;
  std::unique_ptr<TCompForm> form_;
  std::vector<std::unique_ptr<DocWindow>> windows_;
  std::vector<int> hotKeys_;
  std::vector<intptr_t> browsed_;
};

TEST_F(CompFormTest, RowsFollowTheDescriptorAndGiveItsValues) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  EXPECT_EQ(form_->windowTitle(), "All Rows");
  EXPECT_EQ(form_->CopyrightMessage->text(), "Test Rows");
  EXPECT_EQ(form_->CopyrightMessage->toolTip(), "rows@example.org");
  EXPECT_TRUE(form_->PreviewBtn->isVisible());
  EXPECT_FALSE(form_->BrowseBtn->isVisible());  // no effect browser installed

  // Rows 4, 29, 54, 80, 100, 123, 145, 171, 198, 224 (heights I 25, F 25, B 26, T 20, C 23,
  // S 22, L 26, O 27, P 26, G 94); a 64 x 48 image gives a 120 x 90 thumbnail.
  const int n = form_->NonClientHeight();
  // The ten row heights add up to 314, and 314 + 2 + 65 = 381 is the client height. The width is
  // 264 plus the thumbnail column, max(122, 120 + 12) = 132.
  EXPECT_EQ(form_->size(), QSize(264 + 132, n + 314 + 2 + 65));
  EXPECT_EQ(form_->InstPreviewBuf->geometry(), QRect(266, (381 - 90 - 21) / 2, 120, 90));
  // The dialog goes a quarter into the free space of the view: (640 - 396) / 4 = 61, so x is 161.
  EXPECT_EQ(form_->pos(), QPoint(100 + (640 - 396) / 4, 50 + (480 - (n + 381)) / 4));
  // The number fields and the list are aligned to the right at x = 257: here 259 - 50 - 2 = 207,
  // plus the width of 50.
  EXPECT_EQ(Control<QSpinBox>(1)->geometry(), QRect(259 - 50 - 2, 4, 50, 21));  // 7 * 3 + 29
  EXPECT_EQ(Control<QDoubleSpinBox>(2)->geometry(),
            QRect(259 - 55 - 2, 29, 55, 21));  // 7 * 2 + 7 * 2 + 27
  EXPECT_EQ(Control<QPushButton>(3)->geometry(), QRect(2, 54, 255, 22));
  EXPECT_EQ(form_->Row(3).label->geometry(), QRect(2, 80, 255, 22));
  EXPECT_EQ(form_->Row(3).label->text(), "Drag the point");
  EXPECT_EQ(Control<QCheckBox>(5)->geometry().topLeft(), QPoint(2, 100));
  EXPECT_EQ(Control<QScrollBar>(6)->y(), 123);
  EXPECT_EQ(Control<QComboBox>(7)->geometry(),
            QRect(259 - 69 - 2, 145, 69, 21));  // 7 * (6 + 1) + 20
  EXPECT_EQ(Control<QWidget>(8)->geometry(), QRect(191, 171, 48, 23));
  EXPECT_EQ(Second<QSpinBox>(9)->geometry(), QRect(259 - 43 - 2, 198, 43, 21));  // 7 * 2 + 29
  // The x field stands 3 pixels to the left of the y field, which begins at 214: 214 - 43 - 3 =
  // 168.
  EXPECT_EQ(Control<QSpinBox>(9)->geometry(), QRect(214 - 43 - 3, 198, 43, 21));
  EXPECT_EQ(Second<QSpinBox>(10)->geometry(), QRect(2, 224 + 26, 43, 21));

  // The first instant preview: the values as read back from the controls, and the thumbnail.
  EXPECT_EQ(seen->begins, 1);
  // Filling ten rows with their defaults must not preview once per control; opening the dialog
  // sends the values and renders a single time.
  EXPECT_EQ(seen->params, 1);
  EXPECT_EQ(seen->runs, 1);
  EXPECT_EQ(seen->lastRun.thumbnail, 1);
  const unsigned char* sent = seen->lastParams;
  EXPECT_EQ(IntAt(sent, kCount), 10);
  EXPECT_EQ(RealAt(sent, kRadius), 2.5);
  EXPECT_EQ(IntAt(sent, kInvert), 1);
  EXPECT_EQ(IntAt(sent, kAmount), 128);
  EXPECT_EQ(IntAt(sent, kMode), 2);
  EXPECT_EQ(IntAt(sent, kColour), 0x336699);
  // x: round(63 * 32768 / 65535) = 32, back: trunc(32 * 65535 / 63) = 33287; y: 12 -> 16732.
  EXPECT_EQ(Control<QSpinBox>(9)->value(), 32);
  EXPECT_EQ(Second<QSpinBox>(9)->value(), 12);
  // In the block x is in the low half and y in the high half. A control message has them the other
  // way round.
  EXPECT_EQ(IntAt(sent, kCentre), 33287 | 16732 << 16);
  EXPECT_EQ(IntAt(sent, kOther), 1);
  EXPECT_EQ(Second<QLabel>(6)->text(), "128");
}

TEST_F(CompFormTest, DecimalFieldsUseThePointWhateverTheLocale) {
  // Holds the default locale as it was, so that the last line can put it back for the tests that
  // follow.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Start(Register("fxallrows"));
  // Under the German locale this text would be "2,50". The locale is set before Start because
  // widgets take the default locale when they are created.
  auto* radius = Control<QDoubleSpinBox>(2);
  EXPECT_EQ(radius->text(), "2.50");
  EXPECT_EQ(radius->width(), 55);
  EXPECT_EQ(radius->valueFromText("3.25"), 3.25);
  QLocale::setDefault(previous);
}

TEST_F(CompFormTest, PresetRestoresEveryDefaultWithExactlyOnePreview) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  // Copied right after opening, when the block holds the defaults as read back from the controls.
  // Edited() itself would change along with the edits below.
  unsigned char defaults[ZDL_PARAMETER_BLOCK_SIZE];
  std::memcpy(defaults, Edited(), sizeof defaults);
  Control<QSpinBox>(1)->setValue(77);
  Control<QDoubleSpinBox>(2)->setValue(9.75);
  Control<QCheckBox>(5)->setChecked(false);
  Control<QScrollBar>(6)->setValue(3);
  Control<QComboBox>(7)->setCurrentIndex(0);
  // This takes the row index from 0, so 7 is parameter 8, the colour. The hook answers with
  // 0x123456.
  form_->ColorSwatchMouseDown(7);
  Control<QSpinBox>(9)->setValue(60);
  // Makes sure the edits arrived; otherwise the comparison after Preset would pass without proving
  // anything.
  ASSERT_NE(std::memcmp(Edited(), defaults, sizeof defaults), 0);
  EXPECT_EQ(IntAt(Edited(), kColour), 0x123456);

  // The edits above cause previews of their own, so Preset is measured by the difference from
  // here.
  const int params = seen->params, runs = seen->runs;
  form_->PresetBtn->click();
  EXPECT_EQ(seen->resets, 1);
  // Preset changes seven controls, and each could ask for a preview. A difference of one shows
  // that they are combined into a single one, sent after all the values are back.
  EXPECT_EQ(seen->params, params + 1);
  EXPECT_EQ(seen->runs, runs + 1);
  EXPECT_EQ(std::memcmp(Edited(), defaults, sizeof defaults), 0);
  EXPECT_EQ(std::memcmp(seen->lastParams, defaults, sizeof defaults), 0);
  EXPECT_EQ(Second<QLabel>(6)->text(), "128");
  EXPECT_EQ(host_->tool.LivePreview, 1);
}

TEST_F(CompFormTest, EnterStopsARunAndGoesToTheHotKeysWhenIdle) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  int pumps = 0;
  // Called from inside the run, so this Enter arrives while rows are still being computed. Because
  // it stops the run, there is no second pump.
  view_.onPump = [&] {
    ++pumps;
    Key(form_->OkBtn, Qt::Key_Return);
  };
  form_->PreviewBtn->click();
  EXPECT_EQ(pumps, 1);
  EXPECT_EQ(seen->rowsDone, 1);  // stopped after the first of 48 rows
  // The Enter that stopped the run is used up: it neither goes on to the hot keys nor presses OK,
  // which would have ended the effect.
  EXPECT_TRUE(hotKeys_.empty());
  EXPECT_TRUE(host_->tool.Active());

  Key(form_->OkBtn, Qt::Key_Return);
  Key(form_->PresetBtn, Qt::Key_F5);
  EXPECT_EQ(hotKeys_, (std::vector<int>{Qt::Key_Return, Qt::Key_F5}));
  // A spin edit keeps its digits and editing keys; arrows never go on; other keys do.
  hotKeys_.clear();
  auto* count = Control<QSpinBox>(1);
  // A widget gets the focus only in the active window, and offscreen nothing activates the form by
  // itself. The ASSERT below confirms it.
  QApplication::setActiveWindow(form_.get());
  count->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), count);
  for (int key : {int(Qt::Key_Up), int(Qt::Key_5), int(Qt::Key_Delete), int(Qt::Key_X)})
    Key(count, key);
  Key(Control<QCheckBox>(5), Qt::Key_Left);
  // A check box has no use for digits, so 7 goes on to the hot keys here, while the spin box above
  // kept its 5.
  Key(Control<QCheckBox>(5), Qt::Key_7);
  EXPECT_EQ(hotKeys_, (std::vector<int>{Qt::Key_X, Qt::Key_7}));
  EXPECT_EQ(count->value(), 11);  // Up stepped it
}

TEST_F(CompFormTest, TheCloseBoxIsRefusedDuringARun) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  // Starts as true, so the test also fails if onPump is not called at all.
  bool closed = true;
  view_.onPump = [&] { closed = form_->close(); };
  form_->PreviewBtn->click();
  EXPECT_FALSE(closed);
  // All 48 rows are done: the refused close does not stop the run either.
  EXPECT_EQ(seen->rowsDone, 48);
  EXPECT_TRUE(host_->tool.Active());
  EXPECT_TRUE(form_->isVisible());
  // Idle, the close box ends the effect without acceptance.
  EXPECT_TRUE(form_->close());
  EXPECT_FALSE(host_->tool.Active());
  EXPECT_EQ(seen->ends, 1);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(CompFormTest, PlugInControlChangesForEveryType) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  P_wq_component& tool = host_->tool;
  // The result must be 0 for each message, including those at the end of the test that do not
  // apply to their row.
  const auto set = [&](int parameter, int sub, intptr_t value) {
    EXPECT_EQ(tool.HandleEffectMessage(ZDLM_SETCONTROL, ZDL_WPARAM(parameter, sub), value), 0);
  };
  // A real number is passed by its address, so the object must live until the message has been
  // handled.
  const auto real = [](double value) { return std::make_unique<double>(value); };
  const auto text = [](const char* s) { return reinterpret_cast<intptr_t>(s); };

  // Values act like the user's edit: a preview for all but lists, then the values are read.
  const struct {
    int parameter;
    intptr_t value;
    bool previews;
    size_t offset;
    int32_t stored;
  } values[] = {
      {1, 42, true, kCount, 42},
      {5, 0, true, kInvert, 0},
      {6, 200, true, kAmount, 200},
      {7, 3, false, kMode, 3},
      {8, 0x102030, true, kColour, 0x102030},
      {9, intptr_t{65535} << 16, true, kCentre, 65535},  // x in the high half here; 63, 0
      {10, 5, true, kOther, 1},                          // one image open
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.parameter);
    const int runs = seen->runs;
    set(v.parameter, ZDLS_VALUE, v.value);
    // Compares both ways: the list must not cause a preview, and the other rows must. The value is
    // checked in both cases.
    EXPECT_EQ(seen->runs > runs, v.previews);
    EXPECT_EQ(IntAt(Edited(), v.offset), v.stored);
  }
  EXPECT_EQ(Second<QLabel>(6)->text(), "200");
  EXPECT_EQ(Control<QSpinBox>(9)->value(), 63);
  // Parameter 2 is not in the table because its message carries a pointer and its stored value is
  // a double.
  const auto radius = real(7.5);
  set(2, ZDLS_VALUE, reinterpret_cast<intptr_t>(radius.get()));
  EXPECT_EQ(RealAt(Edited(), kRadius), 7.5);

  // Texts: a button's and a check box's caption, a text row, the other rows' labels.
  set(3, ZDLS_TEXT, text("Shuffle"));
  set(4, ZDLS_TEXT, text("New hint"));
  set(5, ZDLS_TEXT, text("Reverse"));
  set(7, ZDLS_TEXT, text("Style"));
  EXPECT_EQ(Control<QPushButton>(3)->text(), "Shuffle");
  EXPECT_EQ(form_->Row(3).label->text(), "New hint");
  EXPECT_EQ(Control<QCheckBox>(5)->text(), "Reverse");
  EXPECT_EQ(form_->Row(6).label->text(), "Style");

  // Ranges, steps and decimals.
  set(1, ZDLS_MIN, 5);
  set(1, ZDLS_MAX, 50);
  set(1, ZDLS_STEP, 3);
  // The new range 5 to 50 still contains the 42 set above, so the value stays and can be checked
  // again at the end.
  EXPECT_EQ(Control<QSpinBox>(1)->minimum(), 5);
  EXPECT_EQ(Control<QSpinBox>(1)->maximum(), 50);
  EXPECT_EQ(Control<QSpinBox>(1)->singleStep(), 3);
  const auto low = real(-1.5), high = real(40.25), step = real(0.125);
  set(2, ZDLS_MIN, reinterpret_cast<intptr_t>(low.get()));
  set(2, ZDLS_MAX, reinterpret_cast<intptr_t>(high.get()));
  set(2, ZDLS_STEP, reinterpret_cast<intptr_t>(step.get()));
  set(2, ZDLS_DECIMALS, 3);
  auto* radiusSpin = Control<QDoubleSpinBox>(2);
  EXPECT_EQ(radiusSpin->minimum(), -1.5);
  EXPECT_EQ(radiusSpin->maximum(), 40.25);
  EXPECT_EQ(radiusSpin->singleStep(), 0.125);
  EXPECT_EQ(radiusSpin->decimals(), 3);
  set(6, ZDLS_MIN, 10);
  set(6, ZDLS_MAX, 20);
  set(6, ZDLS_STEP, 0x10007);
  EXPECT_EQ(Control<QScrollBar>(6)->minimum(), 10);
  EXPECT_EQ(Control<QScrollBar>(6)->maximum(), 20);
  // The step of a slider is packed: the low half of 0x10007 is 7, the page step.
  EXPECT_EQ(Control<QScrollBar>(6)->pageStep(), 7);

  // Visibility and enabling take the row's controls together.
  set(6, ZDLS_VISIBLE, 0);
  for (QWidget* widget :
       {form_->Row(5).control, form_->Row(5).second, static_cast<QWidget*>(form_->Row(5).label)})
    EXPECT_TRUE(widget->isHidden());
  set(9, ZDLS_ENABLED, 0);
  for (QWidget* widget :
       {form_->Row(8).control, form_->Row(8).second, static_cast<QWidget*>(form_->Row(8).label)})
    EXPECT_FALSE(widget->isEnabled());
  set(10, ZDLS_VISIBLE, 0);
  EXPECT_TRUE(form_->Row(9).control->isHidden());
  EXPECT_TRUE(form_->Row(9).second->isHidden());

  // Pairs that do not apply change nothing.
  unsigned char before[ZDL_PARAMETER_BLOCK_SIZE];
  // Taken after all the valid changes. The four messages that follow are decimals for an integer,
  // sub-code 9, parameter 13 of a dialog with ten rows, and a minimum for a check box.
  std::memcpy(before, Edited(), sizeof before);
  set(1, ZDLS_DECIMALS, 4);
  set(6, 9, 1);
  set(13, ZDLS_VALUE, 1);
  set(5, ZDLS_MIN, 4);
  EXPECT_EQ(Control<QSpinBox>(1)->value(), 42);
  EXPECT_EQ(std::memcmp(before, Edited(), sizeof before), 0);
}

TEST_F(CompFormTest, BrowseHiddenForRootEffectsAndOpensTheCategoryOtherwise) {
  // With a browser installed, the button can be hidden only because of where the effect lies. The
  // first test covers the case without a browser.
  program_.units.Provide<op::EffectBrowse>([](intptr_t) {});
  // The same library is registered twice. FolderFound between the two makes the first a root
  // effect and puts the second into the Tests category.
  const int root = Register("fxallrows");
  host_->catalog.FolderFound("/nowhere/Tests/");
  const int inCategory = Register("fxallrows");
  Start(root);
  EXPECT_FALSE(form_->BrowseBtn->isVisible());
  host_->tool.CancelBtnClick();
  Start(inCategory);
  ASSERT_TRUE(form_->BrowseBtn->isVisible());
  QMenu* category = nullptr;
  for (QAction* item : imageMenu_->actions())
    if (item->menu()) category = item->menu();
  ASSERT_NE(category, nullptr);
  form_->BrowseBtn->click();
  // The browser receives the address of the category's first menu item, its Browse entry, as a
  // number.
  EXPECT_EQ(browsed_,
            (std::vector<intptr_t>{reinterpret_cast<intptr_t>(category->actions().first())}));
}

TEST_F(CompFormTest, DraggingTheScrollBarPreviewsInTheThumbnailOnly) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  const std::vector<uint32_t> image = Pixels(Doc());
  const int runs = seen->runs;
  auto* bar = Control<QScrollBar>(6);
  // setSliderDown puts the bar into the dragged state without mouse events. Each step adds 1, from
  // 128 to 131, and must render at once; the release adds no fourth run.
  bar->setSliderDown(true);
  for (int step = 0; step < 3; ++step) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->setSliderDown(false);
  EXPECT_EQ(seen->runs, runs + 3);
  EXPECT_EQ(IntAt(seen->lastParams, kAmount), 131);
  const EffectRecord& run = seen->lastRun;
  EXPECT_EQ(run.thumbnail, 1);
  EXPECT_EQ(run.progress, 0);
  // right and bottom are the last pixels included, so the size needs + 1.
  EXPECT_EQ((QRect(run.left, run.top, run.right - run.left + 1, run.bottom - run.top + 1)),
            QRect(0, 0, 120, 90));
  EXPECT_EQ(Pixels(Doc()), image);
  const std::vector<uint32_t> source = Pixels(form_->ThumbnailSource()),
                              output = Pixels(form_->ThumbnailOutput());
  ASSERT_EQ(source.size(), size_t{120 * 90});
  // The test effect inverts the three colour bytes and leaves the top byte alone, so each result
  // pixel is the source XOR 0x00FFFFFF.
  for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(output[i], source[i] ^ 0x00FFFFFFu) << i;

  // With the thumbnail switched off the values still go, but nothing is rendered.
  form_->InstPreview->click();
  EXPECT_TRUE(form_->InstPreviewBuf->isHidden());
  const int params = seen->params;
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(seen->params, params + 1);
  // runs dates from before the drag, so + 3 means that this fourth step rendered nothing.
  EXPECT_EQ(seen->runs, runs + 3);
}

TEST_F(CompFormTest, OkCommitsOneUndoEntry) {
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  const std::vector<uint32_t> original = Pixels(Doc());
  Control<QScrollBar>(6)->setValue(9);
  form_->OkBtn->click();
  EXPECT_FALSE(host_->tool.Active());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(HistoryOf(Doc()).undoList->actionKey, "All Rows");
  const std::vector<uint32_t> result = Pixels(Doc());
  for (size_t i = 0; i < result.size(); ++i) ASSERT_EQ(result[i], original[i] ^ 0x00FFFFFFu) << i;
  // OK also stores the values in the catalog, where the next start of the effect picks them up.
  EXPECT_EQ(IntAt(host_->catalog.Effect(0).current.bytes, kAmount), 9);
}

TEST_F(CompFormTest, ImageChoicesStayWithinTheOpenWindows) {
  // A stored choice of 0 and one beyond the windows both pick an existing window.
  AddWindow(30, 10);
  const int index = Register("fxallrows");
  for (int32_t stored : {0, 7}) {
    SCOPED_TRACE(stored);
    // Start takes its values from the catalog's current block, so the choice is written there
    // first.
    std::memcpy(host_->catalog.Effect(index).current.bytes + kOther, &stored, 4);
    Start(index);
    const CompFormRow& row = form_->Row(9);
    // The choice is clamped to 1..2: 0 becomes 1 and 7 becomes 2.
    EXPECT_EQ(row.imageTag, stored == 0 ? 1 : 2);
    EXPECT_EQ(IntAt(Edited(), kOther), row.imageTag);
    // Window 1 is 64 x 48 (shown 120 x 90); window 2 is the edited one, 30 x 10 (120 x 40).
    const QSize shown = stored == 0 ? QSize(120, 90) : QSize(120, 40);
    // The picture is centred vertically in its 90-pixel box: one 40 high starts (90 - 40) / 2 = 25
    // lower.
    EXPECT_EQ(row.control->geometry(),
              QRect(row.pictureBox.left(), row.pictureBox.top() + (90 - shown.height()) / 2,
                    shown.width(), shown.height()));
    EXPECT_EQ(Second<QSpinBox>(10)->maximum(), 2);
    host_->tool.CancelBtnClick();
  }
}

TEST_F(CompFormTest, PointPositionsOnWideImagesDoNotOverflow) {
  AddWindow(40000, 2);
  Observed seen("fxallrows");
  Start(Register("fxallrows"));
  // The full position on 40000 pixels needs 39999 * 65535 = 2621334465, more than a signed 32-bit
  // integer holds.
  host_->tool.HandleEffectMessage(ZDLM_SETCONTROL, ZDL_WPARAM(9, ZDLS_VALUE),
                                  intptr_t{65535} << 16 | 65535);
  EXPECT_EQ(Control<QSpinBox>(9)->value(), 39999);
  EXPECT_EQ(Second<QSpinBox>(9)->value(), 1);
  EXPECT_EQ(IntAt(Edited(), kCentre), static_cast<int32_t>(0xFFFFFFFFu));
  Control<QSpinBox>(9)->setValue(20000);
  // 20000 * 65535 / 39999 is 32768 after truncation. The mask removes y from the high half.
  EXPECT_EQ(IntAt(seen->lastParams, kCentre) & 0xFFFF, int64_t{20000} * 65535 / 39999);
}

TEST_F(CompFormTest, NoviceRowsHiddenButTheirValuesSent) {
  Observed seen("fxallrows");
  const int index = Register("fxallrows");
  // parText counts from 0, so this is the sixth parameter, the slider. The digit in "S2" makes it
  // an expert row, hidden at level 0.
  host_->catalog.Effect(index).parText[5] = "S2,Amount,0,255,128";
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    program_.settings.Level = level;
    Start(index);
    const CompFormRow& row = form_->Row(5);
    EXPECT_EQ(row.control->isHidden(), level == 0);
    EXPECT_EQ(row.label->isHidden(), level == 0);
    // Without the slider the list moves up by its 22 pixels, from 145 to 123.
    EXPECT_EQ(form_->Row(6).control->y(), level == 0 ? 123 : 145);
    EXPECT_EQ(IntAt(seen->lastParams, kAmount), 128);
    host_->tool.CancelBtnClick();
  }
}

TEST_F(CompFormTest, HelpAndButtonsReachTheirTargets) {
  Observed seen("fxallrows");
  std::vector<int> contexts;
  program_.units.Provide<op::ShowHelp>([&contexts](int context) { contexts.push_back(context); });
  Start(Register("fxallrows"));
  ASSERT_TRUE(form_->HelpBtn->isEnabled());
  form_->HelpBtn->click();
  EXPECT_EQ(contexts, (std::vector<int>{4321}));
  Control<QPushButton>(3)->click();
  EXPECT_EQ(seen->buttons, 1);
  // The last column of the 120-pixel thumbnail must give the full 65535, so positions are divided
  // by width - 1. Row 45 of 90 gives 45 * 65535 / 89 = 33135.
  form_->InstPreviewBufMouseDown(Qt::RightButton, QPoint(119, 45));
  EXPECT_EQ(seen->clicks, 1);
  EXPECT_EQ(seen->lastClick.x, 65535);
  EXPECT_EQ(seen->lastClick.y, 45 * 65535 / 89);
  EXPECT_EQ(seen->lastClick.width, 120);
  EXPECT_EQ(seen->lastClick.right_button, 1);
  EXPECT_EQ(seen->lastClick.on_thumbnail, 1);
  // During a run only Stop is usable.
  view_.onPump = [&] {
    EXPECT_FALSE(form_->OkBtn->isEnabled());
    EXPECT_FALSE(form_->Row(0).control->isEnabled());
    EXPECT_TRUE(form_->PreviewBtn->isEnabled());
    EXPECT_EQ(form_->PreviewBtn->text(), Translate("&Stop"));
  };
  form_->PreviewBtn->click();
  EXPECT_TRUE(form_->OkBtn->isEnabled());
  EXPECT_EQ(form_->PreviewBtn->text(), Translate("&Preview"));
}

}  // namespace
