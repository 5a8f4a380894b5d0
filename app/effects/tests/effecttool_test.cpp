// The effect tool with small test libraries: runs on a selection and their undo entries,
// Preview/OK/Cancel, Stop during the final run, the images table, libraries that are
// missing or fail, new canvases, messages, clicks and re-entrant input during a run.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "effects/effecthost.h"
#include "effects/zdlmodule.h"
#include "effecttestkit.h"
#include "plugins/testfx.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "support/doc_window.h"
#include "support/qt_app.h"
#include "undo/undofrm.h"

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// Stands in for the effect's dialog by recording what the tool asks of it. Nobody edits values
// here, so ReadValues hands back the catalog's current ones. The catalog pointer has to be set and
// Open called before that, since the effect index starts at -1.
class TestDialog : public EffectDialog {
 public:
  void Open(int index) override { effect = index; }
  void Show() override { open = true; }
  void Close() override { open = false; }
  void Enable(bool on) override { enabled = on; }
  void ReadValues(unsigned char* edited) override {
    std::memcpy(edited, catalog->Effect(effect).current.bytes, ZDL_PARAMETER_BLOCK_SIZE);
  }
  // The value is a string pointer for ZDLS_TEXT alone; for other subs it is a plain number, which
  // would crash if read as text. The text is copied, so a test can check it after the sender's
  // buffer has changed.
  void SetControl(int parameter, int sub, intptr_t value) override {
    controls.push_back({parameter, sub,
                        sub == ZDLS_TEXT ? std::string(reinterpret_cast<const char*>(value)) : ""});
  }
  struct Control {
    int parameter, sub;
    std::string text;
  };
  bool open = false, enabled = true;
  int effect = -1;
  std::vector<Control> controls;
  const EffectCatalog* catalog = nullptr;
};

class EffectToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(undoDir_.isValid());
    program_.settings.UndoDir = undoDir_.path();
    program_.settings.Clipping = false;
    InstallUndoHistory(program_);
    // The message callback looks up host_ when it is called, because host_ is still null while the
    // constructor runs. The clock callback returns now_, so time stands still during a test unless
    // the test moves it.
    host_ = std::make_unique<EffectHost>(
        context_, program_, tools_, ui_, view_, [this] { return now_; },
        [this](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          return host_->tool.HandleEffectMessage(msg, wParam, lParam);
        });
    host_->tool.SetDialog(&dialog_);
    // ReadValues goes through this pointer, so it has to be set before a test activates an effect
    // that has a dialog.
    dialog_.catalog = &host_->catalog;
    host_->catalog.BeginScan("/nowhere/", {2, 740, 19}, {}, probe_);
    AddWindow(8, 6);
  }
  void TearDown() override {
    // Leaving the tool comes first, because an activation still open has to end while the host,
    // the dialog and the windows exist. The host goes before the windows, and the workspace
    // pointers are cleared last so that they do not dangle.
    tools_.SelectTool(tools_.NoTool, false);
    host_.reset();
    windows_.clear();
    program_.workspace.ImageForm = nullptr;
    program_.workspace.ActiveBuffer = nullptr;
  }

  // A window of random pixels, every one flagged, made current.
  UDBuffer& AddWindow(int width, int height) {
    windows_.push_back(std::make_unique<DocWindow>(program_.workspace));
    UDBuffer& doc = windows_.back()->doc;
    doc.Alloc(Pair<int>(width, height));
    // The seed depends on the number of windows, so each window gets its own picture, while the
    // fixed formula gives the same pixels on every run.
    uint32_t seed = 0x9E3779B9u * static_cast<uint32_t>(windows_.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        seed = seed * 1664525u + 1013904223u;
        // The low 24 bits are the colour and the top byte holds the flags. Flag 0x01 is set
        // everywhere, so a run that lost the flag byte would show up when whole pixel words are
        // compared.
        doc.At(x, y) = (seed & 0x00FFFFFFu) | 0x01000000u;
      }
    MakeCurrent(static_cast<int>(windows_.size()) - 1);
    return doc;
  }
  void MakeCurrent(int index) {
    program_.workspace.ImageForm = windows_[static_cast<size_t>(index)].get();
    program_.workspace.ActiveBuffer = &windows_[static_cast<size_t>(index)]->doc;
  }
  UDBuffer& Doc() { return *program_.workspace.ActiveBuffer; }

  // Selects the rectangle: its pixels get the selected flag, the others none.
  void Select(Rect rect) {
    UDBuffer& doc = Doc();
    for (int y = 0; y < doc.Height(); ++y)
      for (int x = 0; x < doc.Width(); ++x) {
        const bool inside = x >= rect.left && x <= rect.right && y >= rect.top && y <= rect.bottom;
        // Replaces the whole flag byte, so the 0x01 from AddWindow and any earlier selection are
        // gone and only the colour stays.
        doc.At(x, y) = (doc.At(x, y) & 0x00FFFFFFu) | (inside ? kSelectedFlag : 0u);
      }
    doc.outline = std::make_unique<ChainCode>();
    // The edges are inclusive: Rect(2, 1, 5, 3) covers columns 2 to 5 and rows 1 to 3, which is 4
    // x 3 = 12 pixels.
    doc.selLeft = rect.left, doc.selTop = rect.top, doc.selRight = rect.right,
    doc.selBottom = rect.bottom;
  }

  // Returns the index of the last catalog entry, which relies on FileFound having appended the
  // library. If the file were not accepted, the index would point at an earlier effect, or be -1
  // in an empty catalog.
  int Register(const std::string& library) {
    host_->catalog.FileFound(TestEffect(library));
    return host_->catalog.EffectCount() - 1;
  }
  // An effect whose library is gone by the time it is chosen.
  int RegisterMissing() {
    // The faked descriptor must be in place before FileFound asks the probe for it. The catalog
    // then lists an effect with no file behind it, so the failure comes at loading and not at
    // scanning.
    probe_.fakes["/nowhere/gone.zdl"] = "Ver=2\rName=Gone\r";
    host_->catalog.FileFound("/nowhere/gone.zdl");
    return host_->catalog.EffectCount() - 1;
  }

  P_wq_component& Tool() { return host_->tool; }
  // Counts the undo steps of the current document, so MakeCurrent changes which history is
  // counted. Steps waiting for redo are not on this list.
  int UndoCount() {
    int n = 0;
    for (UndoEntry* e = HistoryOf(Doc()).undoList; e; e = e->next) ++n;
    return n;
  }

  QTemporaryDir undoDir_;
  QObject context_;
  Program program_;
  WorkspaceToolHost toolHost_{program_.workspace};
  ToolSwitch tools_{toolHost_};
  TestUi ui_;
  TestView view_;
  uint64_t now_ = 1000;
  TestProbe probe_;
  // Declared after the objects it is built on, so it would be destroyed before them. The dialog
  // and the windows come later and would go first, which is why TearDown resets the host
  // explicitly.
  std::unique_ptr<EffectHost> host_;
  TestDialog dialog_;
  std::vector<std::unique_ptr<DocWindow>> windows_;
};

// A library without a dialog does everything inside the menu click: parameters, one run, the undo
// step and the end. Both cases use the same document; the undo at the end of each pass puts the
// picture back for the next one.
TEST_F(EffectToolTest, SelectionGivesOneMaskedRunAndAnUndoEntryCroppedUnlessU) {
  const struct {
    const char* library;
    bool cropped;
  } cases[] = {{"fxinvert", true}, {"fxinvertu", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    // Opened before the host loads the library. Both then share one loaded copy, and its record
    // can still be read after the host has let go of it.
    Observed seen(c.library);
    const int index = Register(c.library);
    Select(Rect(2, 1, 5, 3));
    const std::vector<uint32_t> original = Pixels(Doc());
    const int undoBefore = UndoCount();
    const int32_t changes = Doc().changeCount;
    host_->EffectMenuClick(index);
    EXPECT_EQ(seen->runs, 1);
    EXPECT_EQ(seen->params, 1);
    EXPECT_EQ(seen->lastRun.masked, 1);
    EXPECT_EQ(seen->lastRun.progress, 1);
    EXPECT_EQ(seen->lastRun.thumbnail, 0);
    EXPECT_EQ(
        (Rect(seen->lastRun.left, seen->lastRun.top, seen->lastRun.right, seen->lastRun.bottom)),
        Rect(2, 1, 5, 3));
    EXPECT_EQ(seen->lastRun.fore_color, 0x123456);
    EXPECT_EQ(seen->lastRun.back_color, 0xABCDEF);
    EXPECT_EQ(seen->lastRun.palette_count, 3);
    EXPECT_EQ(seen->ends, 1);
    EXPECT_FALSE(Tool().Active());
    EXPECT_EQ(tools_.CurrentTool(), &tools_.NoTool);
    EXPECT_EQ(Doc().changeCount, changes + 1);
    // Selected pixels inverted, flags kept; the rest untouched.
    const std::vector<uint32_t> result = Pixels(Doc());
    for (size_t i = 0; i < result.size(); ++i) {
      // In the selected area only the 24 colour bits flip: colour 0x123456 becomes 0xEDCBA9 while
      // the flag byte stays. Pixels outside have a zero flag byte and must come back word for
      // word.
      const bool selected = (original[i] & 0xFF000000u) != 0;
      EXPECT_EQ(result[i], selected ? original[i] ^ 0x00FFFFFFu : original[i]) << i;
    }
    ASSERT_EQ(UndoCount(), undoBefore + 1);
    const UndoEntry& entry = *HistoryOf(Doc()).undoList;
    EXPECT_EQ(entry.actionKey, "Invert" + QString(c.cropped ? "" : " Uncropped"));
    EXPECT_EQ(entry.wholeImage, c.cropped ? 0 : 1);
    // The cropped step covers just the selection, while the uncropped one spans the full 8 x 6
    // image, whose inclusive bounds are 0, 0, 7, 5.
    EXPECT_EQ((Rect(entry.left, entry.top, entry.right, entry.bottom)),
              c.cropped ? Rect(2, 1, 5, 3) : Rect(0, 0, 7, 5));
    UndoStep(Doc(), false);
    EXPECT_EQ(Pixels(Doc()), original);
    EXPECT_EQ(ui_.selectionRebuilds, c.cropped ? 1 : 0);  // only fxinvert has "S"
    ui_.selectionRebuilds = 0;
  }
}

// Counts the pixel words of the blocks handed out while it is installed, and their peak.
class BlockCount {
 public:
  BlockCount() : saved_(Buffer::block_allocator) {
    original_ = saved_;
    sizes_.clear();
    live_ = peak_ = 0;
    Buffer::block_allocator = {Allocate, Release};
  }
  // Blocks still alive here are later released by the saved allocator directly. That works because
  // Allocate hands out its pointers unchanged.
  ~BlockCount() { Buffer::block_allocator = saved_; }
  size_t Peak() const { return peak_; }
  size_t Live() const { return live_; }

 private:
  static uint32_t* Allocate(size_t words) {
    uint32_t* block = original_.allocate(words);
    sizes_[block] = words;
    live_ += words;
    // The peak is taken right after adding, so two blocks that overlap even briefly are both
    // counted.
    peak_ = std::max(peak_, live_);
    return block;
  }
  static void Release(uint32_t* block) {
    const auto counted = sizes_.find(block);
    // A block handed out before the counter was installed is not in the map. It is released
    // without being subtracted, which keeps live_ from wrapping below zero.
    if (counted != sizes_.end()) {
      live_ -= counted->second;
      sizes_.erase(counted);
    }
    original_.release(block);
  }
  static inline Buffer::BlockAllocator original_{};
  static inline std::map<uint32_t*, size_t> sizes_;
  static inline size_t live_ = 0, peak_ = 0;
  Buffer::BlockAllocator saved_;
};

// A final run needs the image and one more picture: the unchanged copy the run reads becomes
// the undo step itself (cropped to a selection, it is the step's source and the step holds
// only the selection). Undo and Redo then restore each state exactly.
TEST_F(EffectToolTest, FinalRunsUndoStepIsTheUnchangedCopyNotAThirdPicture) {
  constexpr int kWidth = 40, kHeight = 30;
  constexpr size_t kPicture = kWidth * kHeight + 4;  // a block holds four spare words
  constexpr size_t kCropped = 4 * 3 + 4;             // the selection's 4 x 3 pixels
  program_.settings.UndoMem = 64 * 1024;             // KB: the steps stay in memory
  const struct {
    const char* library;
    bool selection;
    // A picture is 40 * 30 + 4 = 1204 words and the cropped step 4 * 3 + 4 = 16. The cropped run
    // peaks at 1220 because the copy and the step exist together for a moment, and 16 words remain
    // afterwards.
    size_t peak, step;  // pixel words at most during the activation, and in the step
  } cases[] = {{"fxinvertu", false, kPicture, kPicture},
               {"fxinvertu", true, kPicture, kPicture},
               {"fxinvert", true, kPicture + kCropped, kCropped}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library) + (c.selection ? " on a selection" : ""));
    // A new window for each case starts with an empty history, so exactly one step is expected
    // below.
    UDBuffer& doc = AddWindow(kWidth, kHeight);
    const int index = Register(c.library);
    if (c.selection) Select(Rect(2, 1, 5, 3));
    const std::vector<uint32_t> original = Pixels(doc);
    {
      // Installed after the window exists, so the image's own block is not counted and the figures
      // show just what the activation adds. The scope ends before undo and redo allocate anything.
      const BlockCount blocks;
      host_->EffectMenuClick(index);
      EXPECT_FALSE(Tool().Active());
      EXPECT_EQ(blocks.Peak(), c.peak);
      EXPECT_EQ(blocks.Live(), c.step);
    }
    const std::vector<uint32_t> result = Pixels(doc);
    ASSERT_NE(result, original);
    ASSERT_EQ(UndoCount(), 1);
    // A step moved to disk would free its block and make the live count above meaningless.
    ASSERT_EQ(HistoryOf(doc).undoList->onDisk, 0);
    EXPECT_NE(HistoryOf(doc).undoList->saved.ownership, 1) << "the step owns its pixels";
    UndoStep(doc, true);
    EXPECT_EQ(Pixels(doc), original);
    RedoStep(doc);
    EXPECT_EQ(Pixels(doc), result);
    UndoStep(doc, true);
    EXPECT_EQ(Pixels(doc), original);
  }
}

TEST_F(EffectToolTest, PreviewThenOkRunsOnceAndRecordsOneStep) {
  Observed seen("fxinvertparams");
  // The second window exists to raise the number of open images to two, the limit that the image
  // parameter is checked against; the first is then made current again.
  AddWindow(4, 4);
  MakeCurrent(0);
  const int index = Register("fxinvertparams");
  const std::vector<uint32_t> original = Pixels(Doc());
  host_->EffectMenuClick(index);
  ASSERT_TRUE(Tool().Active());
  EXPECT_TRUE(dialog_.open);
  EXPECT_EQ(seen->begins, 1);
  EXPECT_EQ(seen->params, 1);
  // Slider 7, the image number 3 lowered to the two windows open, list item 5 to its 2.
  const int32_t expected[] = {7, 2, 2};
  EXPECT_EQ(std::memcmp(seen->lastParams, expected, sizeof expected), 0);
  EXPECT_EQ(seen->runs, 0);
  Tool().PreviewBtnClick();
  EXPECT_EQ(seen->runs, 1);
  // Every pixel carries flag 0x01 here, yet the run is not masked: without a selection, flags
  // alone do not make it so.
  EXPECT_EQ(seen->lastRun.masked, 0);
  // The preview changes the visible image without recording anything. The step and the single
  // change count come with OK, even though OK does not run the library again.
  EXPECT_EQ(UndoCount(), 0);
  Tool().OkBtnClick();
  EXPECT_EQ(seen->runs, 1);  // same values: the shown result is kept
  EXPECT_FALSE(Tool().Active());
  EXPECT_FALSE(dialog_.open);
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(Doc().changeCount, 1);
  for (size_t i = 0; i < original.size(); ++i)
    EXPECT_EQ(Pixels(Doc())[i], original[i] ^ 0x00FFFFFFu);
  UndoStep(Doc(), false);
  EXPECT_EQ(Pixels(Doc()), original);
}

TEST_F(EffectToolTest, CancelAfterPreviewLeavesTheImageAndTheValuesAsBefore) {
  Observed seen("fxinvertparams");
  const int index = Register("fxinvertparams");
  const std::vector<uint32_t> original = Pixels(Doc());
  // Taken by value before the activation, so the comparison at the end is with the original bytes
  // and not with the catalog's live block.
  const ParameterBlock values = host_->catalog.Effect(index).current;
  host_->EffectMenuClick(index);
  Tool().PreviewBtnClick();
  EXPECT_NE(Pixels(Doc()), original);
  Tool().CancelBtnClick();
  EXPECT_EQ(Pixels(Doc()), original);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Doc().changeCount, 0);
  EXPECT_EQ(seen->ends, 1);
  EXPECT_EQ(
      std::memcmp(values.bytes, host_->catalog.Effect(index).current.bytes, sizeof values.bytes),
      0);
  EXPECT_EQ(ui_.help, "program");
}

TEST_F(EffectToolTest, StopDuringTheFinalRunRestoresTheImageAndKeepsTheEarlierStep) {
  Observed seen("fxstopper");
  const int index = Register("fxstopper");
  // An earlier step shows that stopping removes nothing but the run's own entry.
  ASSERT_TRUE(PushUndo(*program_.undo, Doc(), "Earlier", nullptr, -1, 0, 0, 0));
  const std::vector<uint32_t> original = Pixels(Doc());
  host_->EffectMenuClick(index);
  // After its third row the library sends ZDLM_PREVIEW, which counts as Stop during a run. Its
  // next ReportProgress then returns 0 and it leaves its loop, so rowsDone stays at 3.
  Tool().OkBtnClick();  // the library presses Stop after three rows
  EXPECT_EQ(seen->runs, 1);
  EXPECT_EQ(seen->rowsDone, 3);
  EXPECT_TRUE(Tool().Active());
  EXPECT_TRUE(dialog_.open);
  EXPECT_EQ(Pixels(Doc()), original);
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(HistoryOf(Doc()).undoList->actionKey, "Earlier");
  EXPECT_EQ(Doc().changeCount, 0);
  // The stopped values were not the last run's: Preview runs again.
  Tool().PreviewBtnClick();
  EXPECT_EQ(seen->runs, 2);
}

TEST_F(EffectToolTest, OkDuringAPreviewRunOnlyStopsIt) {
  Observed seen("fxinvertparams");
  const int index = Register("fxinvertparams");
  ASSERT_TRUE(PushUndo(*program_.undo, Doc(), "Earlier", nullptr, -1, 0, 0, 0));
  const std::vector<uint32_t> original = Pixels(Doc());
  host_->EffectMenuClick(index);
  // The callback runs inside the report of the first row, while the library is still in its run.
  // TestView clears it before calling it, so a nested pass of the event queue cannot start it
  // again.
  view_.onPump = [this] {
    Tool().OkBtnClick();
    Tool().PreviewBtnClick();   // no second run inside the first
    host_->EffectMenuClick(0);  // nor another effect
  };
  Tool().PreviewBtnClick();
  EXPECT_EQ(seen->runs, 1);
  // The first report already carries the stop request back to the library, so it quits after one
  // of the six rows.
  EXPECT_EQ(seen->rowsDone, 1);
  EXPECT_TRUE(Tool().Active());
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(HistoryOf(Doc()).undoList->actionKey, "Earlier");
  Tool().CancelBtnClick();
  EXPECT_EQ(Pixels(Doc()), original);
}

TEST_F(EffectToolTest, DeactivationDuringARunWaitsForItsEnd) {
  Observed seen("fxinvertparams");
  const int index = Register("fxinvertparams");
  const std::vector<uint32_t> original = Pixels(Doc());
  host_->EffectMenuClick(index);
  // The start value -1 tells a callback that did not run apart from one that saw zero ends.
  int endsDuringRun = -1;
  view_.onPump = [this, &seen, &endsDuringRun] {
    tools_.SelectTool(tools_.NoTool, true);
    endsDuringRun = seen->ends;
  };
  Tool().PreviewBtnClick();
  // Ending the library while its run is still on the stack would pull its state from under it, so
  // ZDL_END has to wait until the run has returned.
  EXPECT_EQ(endsDuringRun, 0);
  EXPECT_EQ(seen->ends, 1);
  EXPECT_FALSE(Tool().Active());
  EXPECT_EQ(Pixels(Doc()), original);
}

TEST_F(EffectToolTest, ImagesTableShowsEveryWindowAndTheEditedOneAsBefore) {
  Observed seen("fxinvert");
  AddWindow(3, 2);
  AddWindow(5, 7);
  MakeCurrent(1);
  const int index = Register("fxinvert");
  const EffectImage* table = host_->record.record.images;
  host_->EffectMenuClick(index);
  // Image numbers count from 1, so the window at index 1 is number 2.
  EXPECT_EQ(seen->lastRun.image_number, 2);
  EXPECT_EQ(seen->lastRun.images, table);
  EXPECT_EQ(seen->images[0].pixels, windows_[0]->doc.pixels);
  EXPECT_EQ(seen->images[0].width, 8);
  // The edited window's entry points at the unchanged source copy, not at the pixels being
  // written. A library reading the table therefore sees that image as it was before the run, while
  // other windows are shown through their own pixels.
  EXPECT_EQ(seen->images[1].pixels, seen->lastRun.src);
  EXPECT_NE(seen->images[1].pixels, windows_[1]->doc.pixels);
  EXPECT_EQ((Pair<int>(seen->images[1].width, seen->images[1].height)), Pair<int>(3, 2));
  EXPECT_EQ(seen->images[2].pixels, windows_[2]->doc.pixels);
  EXPECT_EQ(seen->images[2].height, 7);
  EXPECT_EQ(host_->record.record.images, table);  // allocated once
}

TEST_F(EffectToolTest, MissingLibraryGivesAMessageAndNothingElse) {
  const int index = RegisterMissing();
  const std::vector<uint32_t> original = Pixels(Doc());
  host_->EffectMenuClick(index);
  ASSERT_EQ(ui_.errors.size(), 1);
  // The name Gone comes from the faked descriptor and stands between two untranslated message
  // keys.
  EXPECT_EQ(ui_.errors[0], "ErrZDL Gone ErrZDLLoad");
  EXPECT_FALSE(Tool().Active());
  EXPECT_EQ(tools_.CurrentTool(), &tools_.NoTool);
  EXPECT_EQ(Pixels(Doc()), original);
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Doc().changeCount, 0);
}

TEST_F(EffectToolTest, FailingLibraryGivesTheErrorAndLeavesTheImage) {
  // One library throws and the other returns 1, and both have to end in the same error and the
  // same cleanup.
  for (const char* library : {"fxthrower", "fxfailer"}) {
    SCOPED_TRACE(library);
    Observed seen(library);
    const int index = Register(library);
    const std::vector<uint32_t> original = Pixels(Doc());
    ui_.errors.clear();
    host_->EffectMenuClick(index);
    EXPECT_EQ(seen->runs, 1);
    ASSERT_EQ(ui_.errors.size(), 1);
    // The third letter of the library name picks the expected effect name: 't' in fxthrower gives
    // Thrower, otherwise Failer.
    EXPECT_EQ(ui_.errors[0],
              QString("ErrZDL ") + (library[2] == 't' ? "Thrower" : "Failer") + " ErrZDL2");
    // Both libraries invert the first pixel before failing, so equality here shows that the damage
    // was undone.
    EXPECT_EQ(Pixels(Doc()), original);
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(Doc().changeCount, 0);
    EXPECT_EQ(seen->ends, 1);
  }
}

TEST_F(EffectToolTest, NewCanvasReplacesTheImageAndUndoBringsItBack) {
  Observed seen("fxcanvas");
  UDBuffer& doc = AddWindow(5, 4);
  const int index = Register("fxcanvas");
  const std::vector<uint32_t> original = Pixels(doc);
  host_->EffectMenuClick(index);
  ASSERT_NE(seen->canvasAnswer, 0);
  // The library asks for TESTFX_GROW more pixels each way, so 5 x 4 becomes 9 x 8.
  ASSERT_EQ((Pair<int>(doc.Width(), doc.Height())), Pair<int>(9, 8));
  EXPECT_EQ(seen->canvasAnswer, reinterpret_cast<intptr_t>(doc.pixels));
  // Inside the old 5 x 4 area the source colour is expected without its flags: x = 2, y = 3 is
  // original[17]. Everything else, such as x = 5, y = 0, keeps the background colour the host
  // filled in.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(doc.At(x, y),
                x < 5 && y < 4 ? original[static_cast<size_t>(y * 5 + x)] & 0x00FFFFFFu : 0xABCDEFu)
          << x << "," << y;
  ASSERT_EQ(UndoCount(), 1);
  UndoStep(doc, false);
  EXPECT_EQ((Pair<int>(doc.Width(), doc.Height())), Pair<int>(5, 4));
  EXPECT_EQ(Pixels(doc), original);
}

TEST_F(EffectToolTest, NewCanvasRequestsOutsideRunsOrLimitsAreRefused) {
  Observed seen("fxinvertparams");
  const int index = Register("fxinvertparams");
  host_->EffectMenuClick(index);
  // The effect is active but no run is in progress, so there is no destination to replace and the
  // answer is 0.
  EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_NEWCANVAS, ZDL_WPARAM(10, 0), 10), 0);  // no run
  std::vector<intptr_t> answers;
  QString status;
  // Requests made from inside the run: two with an empty side, one higher than 65535, one of 65535
  // x 65535 = 4,294,836,225 pixels, and finally a 6 x 3 that must still succeed after the
  // refusals.
  view_.onPump = [this, &answers, &status] {
    for (const auto& [w, h] :
         std::vector<std::pair<int, intptr_t>>{{0, 5}, {5, 0}, {5, 70000}, {65535, 65535}, {6, 3}})
      answers.push_back(Tool().HandleEffectMessage(ZDLM_NEWCANVAS, ZDL_WPARAM(w, 0), h));
    status = view_.status;
  };
  Tool().PreviewBtnClick();
  ASSERT_EQ(answers.size(), 5u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(answers[i], 0) << i;
  EXPECT_NE(answers[4], 0);
  EXPECT_EQ(status, "NoMem");
  EXPECT_EQ((Pair<int>(Doc().Width(), Doc().Height())), Pair<int>(6, 3));
  // The next run starts again from the image as it was.
  Tool().CancelBtnClick();
  EXPECT_EQ((Pair<int>(Doc().Width(), Doc().Height())), Pair<int>(8, 6));
}

TEST_F(EffectToolTest, MessagesDuringARun) {
  Observed seen("fxmessenger");
  const int index = Register("fxmessenger");
  host_->EffectMenuClick(index);
  EXPECT_EQ(seen->runs, 1);
  // The library reports bottom - top + 1 as the maximum, which is 5 - 0 + 1 = 6 rows for the
  // default window.
  EXPECT_EQ(view_.barMax, 6);
  EXPECT_EQ(Tool().LivePreview, 0);
  // The posted LIVEON belonged to an activation that has ended: it is dropped.
  QCoreApplication::processEvents();
  EXPECT_EQ(Tool().LivePreview, 0);
  // The library also sent ZDLM_SETCONTROL with a text for parameter 1 during its run, and none of
  // it may reach the dialog.
  EXPECT_TRUE(dialog_.controls.empty());
}

TEST_F(EffectToolTest, PostedMessagesCarryCopiesAndDieWithTheirActivation) {
  const int index = Register("fxinvertparams");
  host_->EffectMenuClick(index);
  char text[] = "first";
  host_->sink.Post(ZDLM_SETCONTROL, ZDL_WPARAM(1, ZDLS_TEXT), reinterpret_cast<intptr_t>(text));
  host_->sink.Post(ZDLM_LIVEOFF, 0, 0);
  // Overwriting the buffer between posting and delivery shows that Post copied the text; a kept
  // pointer would deliver "later".
  std::strcpy(text, "later");
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog_.controls.size(), 1u);
  EXPECT_EQ(dialog_.controls[0].text, "first");
  EXPECT_EQ(Tool().LivePreview, 0);
  host_->sink.Post(ZDLM_LIVEON, 0, 0);
  Tool().CancelBtnClick();
  host_->EffectMenuClick(index);
  // Set to 0 by hand after the new activation, so that a leftover ZDLM_LIVEON from the cancelled
  // one would be visible as a change.
  Tool().LivePreview = 0;
  QCoreApplication::processEvents();
  EXPECT_EQ(Tool().LivePreview, 0);
}

TEST_F(EffectToolTest, SetControlAndButtonsOnlyWhereTheyApply) {
  const int index = Register("fxinvertparams");
  // Another tool is current: every message is ignored.
  EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_LIVEOFF, 0, 0), 0);
  EXPECT_EQ(Tool().LivePreview, 1);
  host_->EffectMenuClick(index);
  // The effect has three parameters, numbered from 1, so 0, 4 and 13 match no control, and 8 is no
  // accepted sub. The ZDLS_TEXT cases must all be refused here, because the value 1 passed below
  // is not a readable string pointer.
  const struct {
    int parameter, sub;
    bool reaches;
  } cases[] = {{1, ZDLS_VALUE, true},  {1, ZDLS_DECIMALS, true}, {1, 8, false},
               {0, ZDLS_TEXT, false},  {4, ZDLS_TEXT, false},    {13, ZDLS_TEXT, false},
               {3, ZDLS_ENABLED, true}};
  for (const auto& c : cases) {
    dialog_.controls.clear();
    EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_SETCONTROL, ZDL_WPARAM(c.parameter, c.sub), 1), 0);
    EXPECT_EQ(dialog_.controls.size(), c.reaches ? 1u : 0u) << c.parameter << "/" << c.sub;
  }
  // The maximum is the low word of wParam. 0x00010000 has a low word of 0, so the bar gets 0 and
  // not 65536.
  EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_PROGRESSMAX, 0x00010000, 0), 0);
  EXPECT_EQ(view_.barMax, 0);
  // Outside a run, ZDLM_PREVIEW and ZDLM_OK act like the dialog's buttons: one runs the effect,
  // the other accepts it, ends the activation and records the single step.
  EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_PREVIEW, 0, 0), 0);
  EXPECT_EQ(Tool().HandleEffectMessage(ZDLM_OK, 0, 0), 0);
  EXPECT_FALSE(Tool().Active());
  EXPECT_EQ(UndoCount(), 1);
}

// A position is scaled as x * 65535 / (width - 1) and rounded down: 320 * 65535 / 639 = 32818. A
// side of one pixel gives 0 instead of dividing by zero, and positions outside are clamped, so 50
// in a width of 10 gives 65535 and -3 gives 0.
TEST_F(EffectToolTest, ClicksAreFractionsOfTheLastPixel) {
  Observed seen("fxinvertparams");
  const int index = Register("fxinvertparams");
  const struct {
    int width, height, x, y;
    bool right;
    int32_t fx, fy;
  } cases[] = {{640, 480, 639, 0, false, 65535, 0},
               {640, 480, 320, 240, true, 32818, 32835},
               {1, 1, 0, 0, false, 0, 0},
               {65535, 2, 65534, 1, false, 65535, 65535},
               {10, 10, 50, -3, false, 65535, 0}};
  for (const auto& c : cases) {
    AddWindow(c.width, c.height);
    host_->EffectMenuClick(index);
    Tool().Click({c.x, c.y, c.right});
    EXPECT_EQ(seen->lastClick.x, c.fx);
    EXPECT_EQ(seen->lastClick.y, c.fy);
    EXPECT_EQ(seen->lastClick.width, c.width);
    EXPECT_EQ(seen->lastClick.right_button, c.right ? 1 : 0);
    EXPECT_EQ(seen->lastClick.on_thumbnail, 0);
    // Ends the activation, so that the next case starts a new one on its own window.
    Tool().CancelBtnClick();
  }
}

TEST(EffectServices, PixelServicesRowBeforeColumnWithFlagsKept) {
  TestApp();
  QObject context;
  TestView view;
  ProgressProtocol progress(view, [] { return uint64_t{5000}; });
  ZdlMessageSink sink(context, [](uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }, {});
  EffectRecordHost host(sink.Window(), progress);
  host.PrepareEffectRecord();
  // Two rows of three, with colour and flag both equal to the position counted from 1. Row 1,
  // column 0 is therefore 4; with the arguments swapped, it would read 2.
  uint32_t src[6] = {0x01000001, 0x02000002, 0x03000003, 0x04000004, 0x05000005, 0x06000006};
  uint32_t dst[6] = {0xFF000000, 0x01000000, 0, 0, 0, 0x0A000000};
  EffectRecord& r = host.record;
  r.src = src, r.width = 3, r.height = 2;
  r.canvas = dst, r.canvas_width = 3, r.canvas_height = 2;
  const EffectServices& s = r.services;
  EXPECT_EQ(s.GetSrcPixel(1, 0), 0x000004u);
  EXPECT_EQ(s.GetSrcMask(1, 2), 0x06000000u);
  // Row -5 is clamped to 0 and column 9 to 2, which gives the third pixel.
  EXPECT_EQ(s.GetSrcPixelClamped(-5, 9), 0x000003u);
  EXPECT_EQ(s.GetSrcMaskClamped(7, -1), 0x04000000u);
  // The colour services keep the destination's flag byte and ignore the one passed in, so 0xEE is
  // dropped and 0xFF stays. The mask services do the opposite and replace just the flag byte.
  s.PutDstPixel(0xEE123456, 0, 0);
  EXPECT_EQ(dst[0], 0xFF123456u);
  s.PutDstMask(0x020000FF, 0, 1);
  EXPECT_EQ(dst[1], 0x02000000u);
  s.PutDstPixelClamped(0x00ABCDEF, 9, 9);
  EXPECT_EQ(dst[5], 0x0AABCDEFu);
  // Clamps to the first pixel and builds on the colour written there above, so the order of these
  // calls matters.
  s.PutDstMaskClamped(0x04000000, -1, -1);
  EXPECT_EQ(dst[0], 0x04123456u);
  // The cosine is the sine a quarter turn ahead, so both share one table. Index 256 is that
  // quarter turn, where the sine's peak is stored as 512.
  EXPECT_EQ(r.cos_table, r.sin_table + 256);
  EXPECT_EQ(r.sin_table[256], 512);
  EXPECT_EQ(r.tan_table[128], 1024);
  EXPECT_EQ(r.window, sink.Window());
  progress.BeginProgress(2);
  s.SetProgressMax(77);
  EXPECT_EQ(view.barMax, 77);
  // The service answers 1 to go on and 0 once a stop was requested, the reverse of sending
  // ZDLM_PROGRESS, where test libraries take a nonzero answer as the stop.
  EXPECT_EQ(s.ReportProgress(1), 1);
  progress.RequestStop();
  EXPECT_EQ(s.ReportProgress(2), 0);
  // This goes to the sink's handler, which answers 0 to everything here, so the pending stop does
  // not show in the result.
  EXPECT_EQ(r.window->send(r.window, ZDLM_PROGRESS, 0, 0), 0);
}

}  // namespace
