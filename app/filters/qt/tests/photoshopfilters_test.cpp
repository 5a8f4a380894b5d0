// The filter menu and the run command offscreen: the scan lists the test filters under
// their categories in an "&Adobe" submenu after the Image menu's first separator, and a
// run changes the document and its undo list only when the filter succeeds.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <filesystem>

#include "filters/qt/displaycanvas.h"
#include "filters/qt/filterfeedback.h"
#include "filters/qt/filterrun.h"
#include "filters/qt/photoshopfilters.h"
#include "filters/wine/wineprefix.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/fixtures.h"
#include "support/piplbuilder.h"
#include "support/qt_app.h"
#include "support/program_setup.h"
#include "undo/undofrm.h"

namespace fs = std::filesystem;
using rasterkit::Pair;

namespace {

// Two fixtures carry these tests. MenuFixture builds a throwaway filter folder and an Image menu,
// and the scan's outcome is read back as strings through Describe. FilterRun builds a small
// document with one step on the undo list and one on the redo list, passes it through
// RunPhotoshopFilter, and then compares pixels by value and history entries by pointer. Feedback
// counts the calls a run makes and can ask it to stop, while MessageBoxResponder gives access to
// the messages shown. The last test draws on a DisplayCanvas directly.
std::vector<uint8_t> Bytes(const PiplBuilder& b) {
  // Only the first size bytes are taken, not the whole container behind them.
  return {b.Bytes().bytes.begin(), b.Bytes().bytes.begin() + long(b.Bytes().size)};
}

// Captions of a menu's entries; submenus as "caption[child, child]".
QStringList Describe(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) {
    if (a->isSeparator()) {
      out << "-";
    } else if (a->menu()) {
      // The recursion puts a submenu into a single entry, so a category with one filter reads
      // "&Blur[&Soft Blur]" and the length of the list is still the number of top-level entries.
      out << a->text() + "[" + Describe(a->menu()).join(", ") + "]";
    } else {
      out << a->text();
    }
  }
  return out;
}

// Members are initialised in the order they are declared, and that order matters: the application
// must exist before the QMenu, and the menu before the PhotoshopFilters that receives its address.
struct MenuFixture {
  QApplication& app = TestApp();
  TempDir folder;
  Program program;
  QMenu image{QStringLiteral("&Image")};
  PhotoshopFilters filters{&image};
  FilterScanSettings settings;

  MenuFixture() {
    program.programDir = BuiltProgramDir();
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(LoadLanguageFile(program.language, program.programDir, QStringLiteral("English")));
    image.addAction(QStringLiteral("&Info..."));
    image.addSeparator();
    // An entry behind the separator lets a test tell "right after the separator" from "at the end
    // of the menu".
    image.addAction(QStringLiteral("Later"));
    settings.folder = QString::fromStdString(folder.Path());
    settings.cacheFile = QString::fromStdString(folder.File("cache/adobe.cch"));
    settings.workAreaHeight = 600;
    settings.menuItemHeight = 20;
  }
};

class Feedback : public FilterRunFeedback {
 public:
  void Begin() override { ++begun; }
  // The poll is counted first, so polls goes up even when no cancel is wanted. With cancelAtPoll 2
  // the first poll answers false and the second and later ones true; with 0 the second condition
  // keeps the answer false throughout.
  bool AbortRequested() override { return ++polls >= cancelAtPoll && cancelAtPoll > 0; }
  void Progress(int32_t, int32_t) override { ++reports; }
  void End() override { ++ended; }
  int begun = 0, ended = 0, polls = 0, reports = 0, cancelAtPoll = 0;
};

}  // namespace

TEST(FilterMenu, ScanListsFiltersByCategoryAfterTheFirstSeparator) {
  MenuFixture f;
  fs::create_directories(f.folder.File("deep/er"));
  // Placed two folders down, so its filters are listed only if the scan descends into subfolders.
  fs::copy_file(TestModulePath("testfilters.8bf"), f.folder.File("deep/er/testfilters.8bf"));
  BuildPeModule(f.folder, "windows", "x64", {"Soft"},
                {{"PIPL", 1, Bytes(PiplBuilder::Filter("Blur", "Soft Blur", "Soft"))}});
  // Two bytes that are no module: the name must turn up among the failed files, without its
  // extension.
  WriteBytes(f.folder.File("broken.8bf"), {'n', 'o'});
  // This one begins like a Windows module but has another extension, so it must be neither listed
  // nor counted as failed.
  WriteBytes(f.folder.File("notes.txt"), {'M', 'Z'});
  f.filters.ScanPhotoshopPlugins(f.settings);

  ASSERT_NE(f.filters.AdobeMenu(), nullptr);
  const QStringList image = Describe(&f.image);
  ASSERT_EQ(image.size(), 4);
  EXPECT_EQ(image[0], "&Info...");
  EXPECT_EQ(image[1], "-");
  EXPECT_TRUE(image[2].startsWith("&Adobe[")) << image[2].toStdString();
  EXPECT_EQ(image[3], "Later");
  QStringList adobe = Describe(f.filters.AdobeMenu());
  // Sorting makes the check independent of the order of the categories; the order of the filters
  // inside each category is still compared.
  adobe.sort();
  EXPECT_EQ(adobe, (QStringList{
                       "&Blur[&Soft Blur]", "&Default[&No category]",
                       "&Tessa Probes[&Half size, &Colour probe, &Handle stress, &Cancel, &Error]",
                       "&Tessa Tests[&Invert tiles, &Shift with edges]"}));
  EXPECT_EQ(f.filters.FailedFilterFiles(), QStringList{"broken"});
  // One filter under Blur, one under Default, five under Tessa Probes and two under Tessa Tests
  // make 9.
  EXPECT_EQ(f.filters.Descs().Count(), 9);
  // Each item's tag is its filter's index.
  for (QAction* category : f.filters.AdobeMenu()->actions())
    for (QAction* item : category->menu()->actions()) {
      // The tag is what ties a menu item to its description, so the name looked up by tag must be
      // the item's caption without the leading "&".
      const int tag = item->property("Tag").toInt();
      EXPECT_EQ(QStringLiteral("&") + QString::fromStdString(f.filters.Descs().GetPluginName(tag)),
                item->text());
    }

  // A rescan replaces the submenu; indices keep growing.
  f.filters.ScanPhotoshopPlugins(f.settings);
  // Still four entries: a submenu left over from the first scan would make five.
  EXPECT_EQ(Describe(&f.image).size(), 4);
  // The second scan appends its 9 descriptions to the first 9 instead of starting again at 0.
  EXPECT_EQ(f.filters.Descs().Count(), 18);
  // The test itself never creates the cache folder, so the file shows that scanning made both.
  EXPECT_TRUE(fs::exists(f.folder.File("cache/adobe.cch")));
}

TEST(FilterMenu, NoFilterMeansNoSubmenu) {
  MenuFixture f;
  f.filters.ScanPhotoshopPlugins(f.settings);
  EXPECT_EQ(f.filters.AdobeMenu(), nullptr);
  EXPECT_EQ(Describe(&f.image), (QStringList{"&Info...", "-", "Later"}));
  // Now a good module is present, so the missing submenu can only come from the setting.
  f.settings.useAdobe = false;
  fs::copy_file(TestModulePath("testfilters.8bf"), f.folder.File("t.8bf"));
  f.filters.ScanPhotoshopPlugins(f.settings);
  EXPECT_EQ(f.filters.AdobeMenu(), nullptr);
}

TEST(FilterMenu, ColumnsBreakEveryWorkAreaOfItems) {
  struct Case {
    int count, area, item;
    bool starts;
  };
  // With an area of 600 and items of 20 a column holds 30, so counts 30 and 60 start a new one
  // while 29 and 31 do not. Count 0 starts none, as the first column is already there. The last
  // two cases cover an area smaller than one item, where 10 / 20 gives no items per column, and an
  // item height of 0, which must not be divided by.
  for (const Case& c : {Case{0, 600, 20, false}, Case{29, 600, 20, false}, Case{30, 600, 20, true},
                        Case{60, 600, 20, true}, Case{31, 600, 20, false}, Case{5, 10, 20, false},
                        Case{5, 600, 0, false}}) {
    EXPECT_EQ(StartsMenuColumn(c.count, c.area, c.item), c.starts)
        << c.count << " " << c.area << " " << c.item;
  }
}

class FilterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // Sends user settings in INI format to a temporary folder, so that a run neither reads nor
    // changes those of the person running the tests.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    program_.programDir = BuiltProgramDir();
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    InstallUndoHistory(program_);
    ASSERT_TRUE(
        LoadLanguageFile(program_.language, program_.programDir, QStringLiteral("English")));
    window_ = std::make_unique<DocWindow>(program_.workspace);
    program_.workspace.ImageForm = window_.get();
    program_.workspace.ActiveBuffer = &window_->doc;
    UDBuffer& doc = window_->doc;
    doc.Alloc(Pair<int>(19, 13));
    // Gives neighbouring pixels different values in all three channels: (1, 0) is 13 * 0x010305 =
    // 0x0D2741. The mask keeps the top byte 0 where the product grows past 24 bits, as it does at
    // (18, 12) with 318 * 0x010305.
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 19; ++x) doc.At(x, y) = uint32_t(x * 13 + y * 7) * 0x010305u & 0xFFFFFF;
    original_ = Pixels();
    // One older step to undo and one to redo: a failed run must keep both.
    ASSERT_TRUE(PushUndo(*program_.undo, doc, "Earlier", nullptr, -1, 0, 0, 0));
    ASSERT_TRUE(PushUndo(*program_.undo, doc, "Later", nullptr, -1, 0, 0, 0));
    // Moves "Later" to the redo list and leaves "Earlier" on the undo list. The pixels were not
    // changed between the two pushes, so the image still equals original_.
    UndoStep(doc, true);
    ASSERT_NE(HistoryOf(doc).Newest(true), nullptr);
    // The order matters: the tests below pass these filters by index, InvertTiles as 0,
    // CancelFilter as 1, ErrorFilter as 2 and NoSuchEntry as 3.
    for (const char* entry : {"InvertTiles", "CancelFilter", "ErrorFilter", "NoSuchEntry"})
      descs_.AddPluginDesc(TestModulePath("testfilters.8bf") + "#" + entry, entry);
  }
  // The workspace holds plain pointers to the window and its document, so they are cleared before
  // the window is destroyed.
  void TearDown() override {
    program_.workspace.ImageForm = nullptr;
    program_.workspace.ActiveBuffer = nullptr;
    window_.reset();
  }
  // Copies exactly Width() pixels from each row into a vector of its own, so a later change to the
  // document cannot alter a saved result.
  std::vector<uint32_t> Pixels() const {
    const UDBuffer& doc = window_->doc;
    std::vector<uint32_t> out;
    for (int y = 0; y < doc.Height(); ++y)
      out.insert(out.end(), doc.Row(y), doc.Row(y) + doc.Width());
    return out;
  }

  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<DocWindow> window_;
  PluginDescList descs_;
  std::vector<uint32_t> original_;
};

TEST_F(FilterRun, SuccessChangesTheImageAsOneUndoableStep) {
  Feedback feedback;
  UDBuffer& doc = window_->doc;
  UndoEntry* before = HistoryOf(doc).Newest(false);
  RunPhotoshopFilter(program_, descs_, 0, feedback, LocateBridges(program_.programDir));
  std::vector<uint32_t> inverted = original_;
  // Flips the three colour channels and leaves the top byte alone: 0x0D2741 becomes 0xF2D8BE.
  for (uint32_t& p : inverted) p ^= 0xFFFFFF;
  EXPECT_EQ(Pixels(), inverted);
  ASSERT_NE(HistoryOf(doc).Newest(false), before);
  EXPECT_EQ(HistoryOf(doc).Newest(false)->actionKey, "InvertTiles");
  // The old newest entry follows directly after the new one, so the run added exactly one step.
  EXPECT_EQ(HistoryOf(doc).Newest(false)->next, before);
  // A successful run empties the redo list, which SetUp had filled.
  EXPECT_EQ(HistoryOf(doc).Newest(true), nullptr);
  EXPECT_EQ(feedback.begun, 1);
  EXPECT_EQ(feedback.ended, 1);
  UndoStep(doc, false);
  EXPECT_EQ(Pixels(), original_);
}

TEST_F(FilterRun, CancelAndErrorsLeaveImageAndBothListsAlone) {
  struct Case {
    int index;
    size_t messages;
  };
  // A cancel and an error of the filter's own stay silent; only the entry point that does not
  // exist brings up a message.
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}}) {
    SCOPED_TRACE(c.index);
    Feedback feedback;
    feedback.cancelAtPoll = 2;
    UDBuffer& doc = window_->doc;
    UndoEntry* undo = HistoryOf(doc).Newest(false);
    UndoEntry* redo = HistoryOf(doc).Newest(true);
    MessageBoxResponder responder;
    RunPhotoshopFilter(program_, descs_, c.index, feedback, LocateBridges(program_.programDir));
    EXPECT_EQ(Pixels(), original_);
    // Comparing pointers shows that the very same entries are still newest, not merely equal ones.
    EXPECT_EQ(HistoryOf(doc).Newest(false), undo);
    EXPECT_EQ(HistoryOf(doc).Newest(true), redo);
    EXPECT_EQ(feedback.ended, 1);
    ASSERT_EQ(responder.shown().size(), c.messages);
    if (c.messages) {
      EXPECT_EQ(responder.shown()[0].text, Translate("AdobeRun"));
    }
  }
}

TEST_F(FilterRun, WindowsAndMissingModulesAreRefusedWithAMessage) {
  TempDir dir;
  auto windows = [&dir](const char* name, const char* machine) {
    return BuildPeModule(dir, name, machine, {"Soft"},
                         {{"PIPL", 1, Bytes(PiplBuilder::Filter("Blur", "Soft", "Soft"))}});
  };
  const int win64 = descs_.AddPluginDesc(windows("win64", "x64") + "#Soft", "Soft");
  const int win32 = descs_.AddPluginDesc(windows("win32", "x86") + "#Soft", "Soft");
  const int gone = descs_.AddPluginDesc(dir.File("gone.8bf") + "#Soft", "Gone");
  // Both bridges get the same setup, so the key expected in a case depends only on the module's
  // architecture and on what the setup lacks.
  auto bridges = [](const BridgeSetup& setup) { return WineBridges{setup, setup}; };
  // Any executable will do for Wine and any file for the bridge, since the refusal checks look no
  // further than that.
  const WineBridges complete =
      bridges({QStringLiteral("/bin/true"), QStringLiteral("/bin/true"), {}});
  const WineBridges noWine = bridges({{}, QStringLiteral("/bin/true"), {}});
  const WineBridges noBridge =
      bridges({QStringLiteral("/bin/true"), dir.File("none.exe").c_str(), {}});
  // A Wine that cannot make its prefix.
  const WineBridges failing = bridges(
      {QStringLiteral("/bin/false"), QStringLiteral("/bin/true"), dir.File("prefix").c_str()});
  struct Case {
    int index;
    const WineBridges& setup;
    const char* key;
  };
  // For the same missing piece, 64-bit and 32-bit modules have different keys. The module that is
  // gone fails even with a complete setup, and the failing prefix gives one key for both.
  for (const Case& c : {Case{win64, noWine, "AdobeWin"}, Case{win64, noBridge, "AdobeBridge"},
                        Case{win32, noWine, "AdobeWin32"}, Case{win32, noBridge, "AdobeBridge32"},
                        Case{gone, complete, "AdobeRun"}, Case{win64, failing, "AdobeWineFail"},
                        Case{win32, failing, "AdobeWineFail"}}) {
    SCOPED_TRACE(c.key);
    Feedback feedback;
    MessageBoxResponder responder;
    RunPhotoshopFilter(program_, descs_, c.index, feedback, c.setup);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, Translate(c.key));
    // Without this, two empty texts would pass the comparison above.
    EXPECT_FALSE(Translate(c.key).isEmpty());
    // Each of these runs must stop before the feedback begins.
    EXPECT_EQ(feedback.begun, 0);
    EXPECT_EQ(Pixels(), original_);
  }
}

TEST_F(FilterRun, WindowsFiltersRunThroughTheBridgeWithTheSameUndoRules) {
  WineBridges bridges;
  BridgeSetup& bridge = bridges.win64;
  bridge = {FindWine64(), QString::fromStdString(TestBridgePath()),
            QString::fromStdString(TestWinePrefix())};
  if (bridge.wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed (Debian package wine64)";
  if (bridge.bridge.isEmpty())
    GTEST_SKIP() << "the build found no x86_64-w64-mingw32-g++ (g++-mingw-w64-x86-64)";
  unsetenv("DISPLAY");  // none of these filters opens a window
  // Prepared here with a callback that never cancels, so the runs below find the prefix ready and
  // need no progress dialog.
  ASSERT_TRUE(EnsureWinePrefix(bridge.wine, bridge.prefix, false, [] { return true; }));
  bridge.cancelGraceMs = 2000;
  // The failure log goes to a state folder of the test's own.
  QTemporaryDir state;
  // BridgeLogPath reads the variable at each call and ignores a relative path; the temporary
  // folder's path is absolute.
  qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
  const std::string module = WindowsTestModulePath("testfilters.8bf");
  struct Case {
    const char* entry;
    int cancelAtPoll;
    const char* message;  // null: none
  };
  // HangFilter is cancelled from the first poll on and must end without a message, just like a
  // filter that obeys the cancel.
  for (const Case& c : {Case{"CancelFilter", 2, nullptr}, Case{"ErrorFilter", 0, nullptr},
                        Case{"CrashFilter", 0, "AdobeCrash"}, Case{"HangFilter", 1, nullptr},
                        Case{"NoSuchEntry", 0, "AdobeRun"}}) {
    SCOPED_TRACE(c.entry);
    Feedback feedback;
    feedback.cancelAtPoll = c.cancelAtPoll;
    UDBuffer& doc = window_->doc;
    UndoEntry* undo = HistoryOf(doc).Newest(false);
    UndoEntry* redo = HistoryOf(doc).Newest(true);
    MessageBoxResponder responder;
    RunPhotoshopFilter(program_, descs_, descs_.AddPluginDesc(module + "#" + c.entry, c.entry),
                       feedback, bridges);
    EXPECT_EQ(Pixels(), original_);
    EXPECT_EQ(HistoryOf(doc).Newest(false), undo);
    EXPECT_EQ(HistoryOf(doc).Newest(true), redo);
    EXPECT_EQ(feedback.ended, 1);
    ASSERT_EQ(responder.shown().size(), c.message ? 1u : 0u);
    if (c.message) {
      // Only the start is compared, because a crash message goes on with the path of the log.
      EXPECT_TRUE(responder.shown()[0].text.startsWith(Translate(c.message)));
    }
    // A bridge that stopped leaves its last output in the log the message names, with
    // where the module faulted.
    if (c.message && std::string(c.message) == "AdobeCrash") {
      EXPECT_TRUE(responder.shown()[0].text.contains(BridgeLogPath()));
      QFile log(BridgeLogPath());
      ASSERT_TRUE(log.open(QIODevice::ReadOnly));
      const QString text = QString::fromLocal8Bit(log.readAll());
      // c0000005 is the Windows code for an access violation.
      EXPECT_TRUE(text.contains("exception c0000005 at ")) << text.toStdString();
      EXPECT_TRUE(text.contains("testfilters.8bf+0x")) << text.toStdString();
    }
  }

  Feedback feedback;
  UDBuffer& doc = window_->doc;
  UndoEntry* before = HistoryOf(doc).Newest(false);
  // Run after the crash and the hang, so it also shows that these leave the bridge setup usable.
  RunPhotoshopFilter(program_, descs_, descs_.AddPluginDesc(module + "#InvertTiles", "Invert"),
                     feedback, bridges);
  std::vector<uint32_t> inverted = original_;
  for (uint32_t& p : inverted) p ^= 0xFFFFFF;
  EXPECT_EQ(Pixels(), inverted);
  ASSERT_NE(HistoryOf(doc).Newest(false), before);
  EXPECT_EQ(HistoryOf(doc).Newest(false)->actionKey, "Invert");
  EXPECT_EQ(HistoryOf(doc).Newest(false)->next, before);
  EXPECT_EQ(HistoryOf(doc).Newest(true), nullptr);
  EXPECT_GT(feedback.reports, 0);
  UndoStep(doc, false);
  EXPECT_EQ(Pixels(), original_);
}

TEST(DisplayCanvas, ChunksLandAtTheirDestinationAndGrowTheCanvas) {
  TestApp();
  const uint8_t first[16] = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0};
  const uint8_t second[4] = {30, 20, 10, 0};
  DisplayCanvas canvas(nullptr);
  // Two pixels of three bytes take 6 of the 8 bytes in a row, and the other two are padding. The
  // destination is given as row 3, column 4, so the canvas must reach 4 + 2 = 6 across and 3 + 2 =
  // 5 down.
  canvas.Draw({first, 2, 2, 8, 3, 4, nullptr});
  ASSERT_EQ(canvas.Image().size(), QSize(6, 5));
  // The source bytes 3, 2, 1 are blue, green, red.
  EXPECT_EQ(canvas.Image().pixel(4, 3), qRgb(1, 2, 3));
  EXPECT_EQ(canvas.Image().pixel(5, 3), qRgb(4, 5, 6));
  EXPECT_EQ(canvas.Image().pixel(4, 4), qRgb(7, 8, 9));
  EXPECT_EQ(canvas.Image().pixel(5, 4), qRgb(10, 11, 12));
  // Canvas that no chunk has covered stays transparent.
  EXPECT_EQ(qAlpha(canvas.Image().pixel(0, 0)), 0);
  canvas.Draw({second, 1, 1, 4, 6, 0, nullptr});
  // The chunk at row 6 needs 7 rows but only one column, so the height grows and the width stays
  // at 6.
  ASSERT_EQ(canvas.Image().size(), QSize(6, 7));
  EXPECT_EQ(canvas.Image().pixel(0, 6), qRgb(10, 20, 30));
  // Growing must keep what was drawn before.
  EXPECT_EQ(canvas.Image().pixel(5, 4), qRgb(10, 11, 12));
}
