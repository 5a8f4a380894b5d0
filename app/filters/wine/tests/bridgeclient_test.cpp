// The Windows filter bridge under wine64: the test filters built as Windows modules give
// exactly the results of the same filters built natively, and a filter that cancels,
// fails, crashes or hangs leaves the copy untouched and never holds up the caller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "filters/wine/bridgeclient.h"
#include "filters/wine/sharedimagefile.h"
#include "filters/wine/wineprefix.h"
#include "support/fixtures.h"
#include "support/testimage.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSelected = 0x04000000;
constexpr int kWidth = 23, kHeight = 17;

QCoreApplication& App() {
  // QCoreApplication keeps a reference to argc and uses argv later, so both must live as long as
  // it does. The static app makes repeated calls harmless, since a process may hold one
  // application object at a time.
  static int argc = 1;
  static char name[] = "bridgeclient_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

// What a run reports through the callbacks.
struct Trace {
  std::vector<std::pair<int32_t, int32_t>> progress;
  std::vector<std::string> prompts;
  // In a bridged run the client asks between its own waits as well as when the filter polls, so
  // this number depends on timing and is not compared with the native run.
  int polls = 0;
  std::vector<std::string> sharedFiles;  // the runtime folder's files while a colour is picked
};

struct Outcome {
  int result = -1;
  std::vector<uint32_t> copy;
  Trace trace;
  FilterUnrunnable unrunnable = FilterUnrunnable::None;
  BridgeFailure failure = BridgeFailure::None;
};

class Bridge : public ::testing::Test {
 protected:
  // Runs once for the suite, so its tests share one prefix and one runtime folder. With wine or
  // the bridge missing it returns early and leaves ready_ false; SetUp skips those cases before it
  // looks at ready_.
  static void SetUpTestSuite() {
    App();
    // Wine stays off any display: none of these filters opens a window.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // A runtime folder of the tests' own, to see the shared files come and go.
    runtime_ = new TempDir;
    // SharedImageBase turns down a folder that group or others may enter; with a wider mode the
    // shared files would go to the temporary folder, where the ColourProbe checks would not see
    // them.
    fs::permissions(runtime_->Path(), fs::perms(0700));
    setenv("XDG_RUNTIME_DIR", runtime_->Path().c_str(), 1);
    setup_.wine = FindWine64();
    setup_.bridge = QString::fromStdString(TestBridgePath());
    setup_.prefix = QString::fromStdString(TestWinePrefix());
    if (setup_.wine.isEmpty() || setup_.bridge.isEmpty()) return;
    QElapsedTimer clock;
    clock.start();
    const bool made = !WinePrefixReady(setup_.prefix);
    ready_ = EnsureWinePrefix(setup_.wine, setup_.prefix, false, [] { return true; });
    if (made) std::printf("Wine prefix made in %lld ms\n", static_cast<long long>(clock.elapsed()));
  }
  void SetUp() override {
    if (setup_.wine.isEmpty()) GTEST_SKIP() << "wine64 is not installed (Debian package wine64)";
    if (setup_.bridge.isEmpty())
      GTEST_SKIP() << "the build found no x86_64-w64-mingw32-g++ (Debian package "
                      "g++-mingw-w64-x86-64): no bridge and no Windows test filters";
    ASSERT_TRUE(ready_) << "wineboot could not make " << setup_.prefix.toStdString();
  }

  // Runs entry natively (bridged = false) or through the bridge on a fresh copy.
  Outcome Run(bool bridged, const std::string& entry, const HostRect& rect, uint32_t maskBit = 0,
              const std::function<bool(int)>& abortAt = nullptr,
              const BridgeSetup* setup = nullptr) {
    Outcome out;
    // The program starts the copy as the image; a run that must not write it starts it so
    // that any write shows.
    TestImage copy(source_);
    if (!copyStartsAsImage_)
      for (uint32_t& p : copy.pixels) p = 0xDEADBEEF;
    HostCallbacks callbacks;
    callbacks.progress = [&out](int32_t done, int32_t total) {
      out.trace.progress.push_back({done, total});
    };
    // Polls are numbered from 1 and counted only when abortAt is given; without it the answer is
    // false.
    callbacks.abort = [&out, abortAt] { return abortAt && abortAt(++out.trace.polls); };
    callbacks.pickColor = [&out](uint32_t color, const std::string& prompt, bool hasPrompt) {
      // The dash keeps a missing prompt apart from an empty one when the traces are compared.
      out.trace.prompts.push_back(hasPrompt ? prompt : "-");
      // A colour request arrives in the middle of a run, while the shared file exists. The
      // recursive walk reports a folder before its contents, which fixes the order the test relies
      // on: folder name, then image.
      for (const auto& entry : fs::recursive_directory_iterator(runtime_->Path()))
        out.trace.sharedFiles.push_back(entry.path().filename().string());
      // Answering with a changed colour lets the results show whether the reply reached the
      // filter: 0xABCDEF comes back as 0x0E684A, and the top byte is kept.
      return color ^ 0x00A5A5A5;
    };
    const std::string module =
        bridged ? WindowsTestModulePath("testfilters.8bf") : TestModulePath("testfilters.8bf");
    const FilterRunRequest q{
        source_.image, copy.image, module + "#" + entry, 0, 0x123456, foreground_, rect, maskBit};
    out.result = bridged ? RunBridgedFilter(q, callbacks, setup ? *setup : setup_, &out.unrunnable,
                                            &out.failure)
                         : RunPlugInFilter(q, callbacks, &out.unrunnable);
    out.copy = copy.pixels;
    return out;
  }

  static inline BridgeSetup setup_;
  static inline bool ready_ = false;
  static inline TempDir* runtime_ = nullptr;
  // GoogleTest builds a new fixture for each test, so flags set by Select in one test do not reach
  // the next; the default seed gives the same pixels each time.
  TestImage source_{kWidth, kHeight};
  bool copyStartsAsImage_ = true;
  uint32_t foreground_ = 0xABCDEF;
  const HostRect whole_{0, 0, kWidth - 1, kHeight - 1};
};

}  // namespace

TEST_F(Bridge, WindowsModulesGiveExactlyTheNativeResults) {
  struct Case {
    const char* entry;
    HostRect rect;
    uint32_t mask;
    uint32_t foreground;
  };
  const HostRect bounds{3, 2, 19, 14};
  // Run copies source_, so image and copy both carry the flags. The copies are compared as whole
  // words, so a flag lost on one side would show as well as a wrong colour.
  source_.Select(bounds, kSelected);
  for (const Case& c :
       {Case{"InvertTiles", whole_, 0, 0xABCDEF}, Case{"InvertTiles", bounds, kSelected, 0xABCDEF},
        Case{"EdgeShift", whole_, 0, 0xFF0000}, Case{"EdgeShift", {5, 4, 15, 9}, 0, 0x400000},
        Case{"HalfSize", whole_, 0, 0}, Case{"ColourProbe", whole_, 0, 0xABCDEF},
        Case{"HandleStress", whole_, 0, 0}, Case{"PropertyProbe", whole_, 0, 0}}) {
    SCOPED_TRACE(c.entry);
    foreground_ = c.foreground;
    const Outcome native = Run(false, c.entry, c.rect, c.mask);
    const Outcome bridged = Run(true, c.entry, c.rect, c.mask);
    // This must stop the test: two runs that failed alike could leave equal copies and pass the
    // comparisons below.
    ASSERT_EQ(native.result, kFilterDone);
    EXPECT_EQ(bridged.result, kFilterDone);
    EXPECT_EQ(bridged.failure, BridgeFailure::None);
    EXPECT_EQ(bridged.copy, native.copy);
    EXPECT_EQ(bridged.trace.progress, native.trace.progress);
    EXPECT_EQ(bridged.trace.prompts, native.trace.prompts);
  }
  // The filters did work: the inversion is not the image.
  EXPECT_NE(Run(true, "InvertTiles", whole_).copy, source_.pixels);
  // The image was shared through one file in a folder of its own, gone after the run.
  const Outcome probe = Run(true, "ColourProbe", whole_);
  ASSERT_EQ(probe.trace.sharedFiles.size(), 2u);
  EXPECT_EQ(probe.trace.sharedFiles[0].rfind("qob-8bf-", 0), 0u);
  EXPECT_EQ(probe.trace.sharedFiles[1], "image");
  EXPECT_TRUE(fs::is_empty(runtime_->Path()));
}

TEST_F(Bridge, CancelErrorCrashAndHangLeaveTheCopyUntouched) {
  struct Case {
    const char* entry;
    int pollThatCancels;  // 0: never
    int result;
    BridgeFailure failure;
    FilterUnrunnable unrunnable;
  };
  copyStartsAsImage_ = false;
  BridgeSetup impatient = setup_;
  // HangFilter has to use up this whole grace time before it is stopped, so a value below the
  // default 5000 ms shortens the test.
  impatient.cancelGraceMs = 2000;
  const std::vector<uint32_t> untouched(source_.pixels.size(), 0xDEADBEEF);
  for (const Case& c :
       {Case{"CancelFilter", 2, kFilterCancelled, BridgeFailure::None, FilterUnrunnable::None},
        Case{"ErrorFilter", 0, kFilterFailed, BridgeFailure::None, FilterUnrunnable::None},
        Case{"CrashFilter", 0, kFilterFailed, BridgeFailure::Crashed, FilterUnrunnable::None},
        Case{"HangFilter", 1, kFilterCancelled, BridgeFailure::Unresponsive,
             FilterUnrunnable::None},
        Case{"NoSuchEntry", 0, kFilterFailed, BridgeFailure::None, FilterUnrunnable::NoEntry}}) {
    SCOPED_TRACE(c.entry);
    QElapsedTimer clock;
    clock.start();
    // Once its poll is reached, the callback keeps answering true. HangFilter is cancelled without
    // polling itself, because the client's own loop calls abort while it waits.
    const Outcome out = Run(
        true, c.entry, whole_, 0,
        [&c](int poll) { return c.pollThatCancels > 0 && poll >= c.pollThatCancels; }, &impatient);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.failure, c.failure);
    EXPECT_EQ(out.unrunnable, c.unrunnable);
    EXPECT_EQ(out.copy, untouched);
    // Below the 60 s a bridge may take to greet by default, so a run that ended only through that
    // limit would fail here.
    EXPECT_LT(clock.elapsed(), 20000);
  }
}

TEST_F(Bridge, ABridgeThatNeverGreetsOrTalksNonsenseIsStopped) {
  // Stand-ins for a broken bridge: one that sleeps, one that prints something else.
  BridgeSetup sleeper{QStringLiteral("/bin/sleep"), QStringLiteral("30"), setup_.prefix, 300};
  BridgeSetup talker{QStringLiteral("/bin/echo"), QStringLiteral("not a bridge"), setup_.prefix};
  copyStartsAsImage_ = false;
  for (const BridgeSetup* setup : {&sleeper, &talker}) {
    QElapsedTimer clock;
    clock.start();
    const Outcome out = Run(true, "InvertTiles", whole_, 0, nullptr, setup);
    EXPECT_EQ(out.result, kFilterFailed);
    EXPECT_NE(out.failure, BridgeFailure::None);
    EXPECT_EQ(out.copy, std::vector<uint32_t>(source_.pixels.size(), 0xDEADBEEF));
    // Far less than the sleeper's 30 s: the client must have killed it rather than waited for it
    // to end.
    EXPECT_LT(clock.elapsed(), 5000);
  }
}

// Needs no Wine, just /bin/sh, so it stands outside the Bridge fixture and makes the application
// object itself.
TEST(SharedImageFile, ABridgeThatCutsTheFileShortAndReportsSuccessChangesNothing) {
  App();
  TempDir runtime;
  fs::permissions(runtime.Path(), fs::perms(0700));
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied at once, since the setenv below may invalidate the pointer getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  // A stand-in bridge: greets, cuts every shared file to 8 bytes, answers "done".
  const std::string script = runtime.File("cutter.sh");
  {
    // The script looks the file up through XDG_RUNTIME_DIR, so the variable has to be set before
    // the run. Two images of 391 four-byte words make 3128 bytes; cut to 8, the file fails the
    // Intact check, and the client does not read the mapped copy.
    std::ofstream out(script);
    out << "printf '\\004\\000\\000\\000\\001\\000\\001\\000\\000\\000'\n"
        << "for f in \"$XDG_RUNTIME_DIR\"/qob-8bf-*/image; do truncate -s 8 \"$f\"; done\n"
        << "printf '\\006\\000\\000\\000\\010\\000\\000\\000\\000\\000\\000\\000'\n";
  }
  const BridgeSetup cutter{QStringLiteral("/bin/sh"), QString::fromStdString(script),
                           QString::fromStdString(runtime.Path())};
  TestImage source(kWidth, kHeight), copy(source);
  for (uint32_t& p : copy.pixels) p = 0xDEADBEEF;
  const FilterRunRequest q{source.image, copy.image, TestModulePath("testfilters.8bf") + "#InvertTiles",
                           0, 0, 0, {0, 0, kWidth - 1, kHeight - 1}, 0};
  BridgeFailure failure = BridgeFailure::None;
  EXPECT_EQ(RunBridgedFilter(q, {}, cutter, nullptr, &failure), kFilterFailed);
  EXPECT_EQ(failure, BridgeFailure::Crashed);
  EXPECT_EQ(copy.pixels, std::vector<uint32_t>(source.pixels.size(), 0xDEADBEEF));
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SharedImageFile, PrivateWhileItLivesAndGoneAfterwards) {
  TempDir base;
  std::string folder, path;
  {
    const auto file = SharedImageFile::Create(base.Path(), 3, 2);
    ASSERT_TRUE(file);
    path = file->Path();
    folder = fs::path(path).parent_path().string();
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Two images of 3 x 2 four-byte words: 2 * 6 * 4 = 48.
    EXPECT_EQ(st.st_size, 48);
    file->Copy()[5] = 0x01020304;  // the last word of the mapping
    // Copy starts at word 6, so its element 5 is word 11, bytes 44 to 47; on a little-endian
    // machine the high byte 0x01 comes last. The shared mapping makes it visible to an ordinary
    // read.
    EXPECT_EQ(ReadBytes(path)[47], 0x01);
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::is_empty(base.Path()));

  // A runtime folder others may enter is not used.
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  fs::permissions(base.Path(), fs::perms(0755));
  setenv("XDG_RUNTIME_DIR", base.Path().c_str(), 1);
  // The mode is the one thing that changes between the two calls, so it alone decides the answer;
  // 0755 sends the files to the temporary folder.
  EXPECT_NE(SharedImageBase(), base.Path());
  fs::permissions(base.Path(), fs::perms(0700));
  EXPECT_EQ(SharedImageBase(), base.Path());
  if (saved)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}
