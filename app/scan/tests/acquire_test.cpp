// File > Acquire end to end on SANE's test backend, offscreen: the options dialog, the scan
// read beside a responsive window, the new image; and the placing of scanned bitmaps that
// are unusual or hostile.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <QAction>
#include <cstdlib>
#include <QFile>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "rasterkit/gfxfiles.h"
#include "rasterkit/stream.h"
#include "scan/scancmds.h"
#include "scan/scanforms.h"
#include "scan/scaninstall.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "support/doc_window.h"
#include "support/loaded_library.h"
#include "support/program_setup.h"
#include "window/mainfrm.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

using rasterkit::GFXFile;
using rasterkit::Pair;
using rasterkit::PutLE16;
using rasterkit::PutLE32;

// What the SANE libraries keep after sane_exit is theirs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane\n"; }

// The test backend's reader thread asks for asynchronous cancellation, so sane_cancel can
// stop it inside malloc with the allocator's lock taken; every later allocation of this
// process then waits for ever. A failed read cancels the reader just after it starts,
// which hit that window in about one run in a hundred under load. Here the reader is
// stopped at its next cancellation point (its pipe write or delay) instead; what the
// backend does for the program is the same.
extern "C" int pthread_setcanceltype(int, int* old) {
  using Real = int (*)(int, int*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "pthread_setcanceltype"));
  return real(PTHREAD_CANCEL_DEFERRED, old);
}

namespace {

// Keeps the test backend mapped after sane_exit, so that leak reports can name its code.
[[maybe_unused]] void* const kBackendKept =
    dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

// Answers the modal dialog of type T that the code under test opens.
template <class T>
class DialogResponder {
 public:
  DialogResponder(bool accept, std::function<void(T&)> edit = {})
      : accept_(accept), edit_(std::move(edit)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++answered;
      if (edit_) edit_(*dialog);
      accept_ ? dialog->accept() : dialog->reject();
    });
    timer_.start(5);
  }
  int answered = 0;

 private:
  bool accept_;
  std::function<void(T&)> edit_;
  QTimer timer_;
};

class AcquireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && sane_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.BgndCol = 0x00332211;  // 0x00BBGGRR: background 0x112233
    program_.units.Provide<op::AskLevel>([] {});
    program_.units.Provide<op::CreateImageWindow>(
        [this](QWidget* workspace, int width, int height, const QString&) {
          quietDuringCreation_ = GFXFile::PrStep == nullptr;
          auto* window = new DocWindow(program_.workspace, workspace);
          window->doc.Alloc(Pair<int>(width, height));
          window->doc.Box(window->doc.Bounds(), SwapColorBytes(program_.settings.BgndCol));
          window->doc.neverSaved = true;
          windows_.push_back(window);
          return window;
        });
    form_ = std::make_unique<TMainForm>(program_);
    InstallScanning(program_, *form_);
    GFXFile::SetProgFunc(
        nullptr, [](int) { return true; }, nullptr);
  }
  void TearDown() override {
    for (DocWindow* window : windows_) delete window;
    form_.reset();
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  }
  bool UseTestBackend(const QByteArray& options) {
    if (QStandardPaths::findExecutable("scanimage").isEmpty()) return false;
    QFile dll(sane_.filePath("dll.conf")), conf(sane_.filePath("test.conf"));
    EXPECT_TRUE(dll.open(QIODevice::WriteOnly) && conf.open(QIODevice::WriteOnly));
    QFile defaults("/etc/sane.d/test.conf");
    EXPECT_TRUE(defaults.open(QIODevice::ReadOnly));
    dll.write("test\n");
    conf.write(defaults.readAll() + "\n" + options);
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane_.path()));
    return true;
  }

  QTemporaryDir config_;
  // The library reads SANE_CONFIG_DIR once a process: one folder serves every test.
  static inline QTemporaryDir sane_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  std::vector<DocWindow*> windows_;
  bool quietDuringCreation_ = false;
};

// First in this file: the start's question must leave a process that has not scanned yet
// without the scanner library, which the first command loads.
TEST_F(AcquireTest, AcquireScansIntoANewChangedImage) {
  if (!UseTestBackend(
          "mode Color\ndepth 8\nresolution 20\ntest-picture \"Solid white\"\nbr_x 30\nbr_y 20\n"))
    GTEST_SKIP() << "the SANE utilities (sane-utils) are not installed";
  ASSERT_TRUE(program_.units.Call<op::TwainAvailable>());
  EXPECT_FALSE(LibraryLoaded("libsane.so.1")) << "the start's question loaded the library";
  {
    DialogResponder<TScanOptionsForm> options(true, [](TScanOptionsForm& form) {
      EXPECT_EQ(form.Mode->currentText(), "Color");
      EXPECT_EQ(form.Resolution->value(), 20);
      form.AreaWidth->setValue(20);  // 20 mm at 20 dpi: 15 pixels
    });
    form_->Command(Cmd::Acquire1)->trigger();
    EXPECT_EQ(options.answered, 1);
  }
  EXPECT_TRUE(LibraryLoaded("libsane.so.1"));
  ASSERT_EQ(windows_.size(), 1u);
  const UDBuffer& doc = windows_[0]->doc;
  EXPECT_EQ(doc.Width(), 15);
  EXPECT_EQ(doc.Height(), 15);
  EXPECT_EQ(doc.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(doc.At(14, 14) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(doc.changeCount, 1);
  EXPECT_TRUE(doc.neverSaved);
  EXPECT_EQ(form_->NewImageWidth, 15);
  EXPECT_EQ(form_->NewImageHeight, 15);
  EXPECT_TRUE(quietDuringCreation_);
  EXPECT_NE(GFXFile::PrStep, nullptr);  // restored

  // Cancelling the options changes nothing.
  DialogResponder<TScanOptionsForm> cancel(false);
  form_->Command(Cmd::Acquire1)->trigger();
  EXPECT_EQ(cancel.answered, 1);
  EXPECT_EQ(windows_.size(), 1u);
}

TEST_F(AcquireTest, AFailedScanIsReportedAndMakesNoImage) {
  if (!UseTestBackend("mode Gray\nread-status-code \"SANE_STATUS_JAMMED\"\n"))
    GTEST_SKIP() << "the SANE utilities (sane-utils) are not installed";
  DialogResponder<TScanOptionsForm> options(true);
  MessageBoxResponder messages;
  form_->Command(Cmd::Acquire1)->trigger();
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_EQ(messages.shown()[0].text, Translate("ErrScan"));
  EXPECT_TRUE(windows_.empty());
}

// The backend stops its reader thread wherever it is, which may leave that thread's locks
// taken: the process that cancelled scans no more, so the command runs in a child process.
TEST_F(AcquireTest, CancelDuringTheReadKeepsTheWindowAnsweringAndMakesNoImage) {
  // Slow enough that a scan never ends before the click.
  if (!UseTestBackend("mode Color\ndepth 8\nresolution 300\nread-limit true\nread-limit-size 16\n"
                      "read-delay true\nread-delay-duration 50000\nbr_x 80\nbr_y 100\n"))
    GTEST_SKIP() << "the SANE utilities (sane-utils) are not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        DialogResponder<TScanOptionsForm> options(true);
        DialogResponder<QProgressDialog> progress(false, [](QProgressDialog& dialog) {
          if (auto* cancel = dialog.findChild<QPushButton*>()) cancel->click();
        });
        form_->Command(Cmd::Acquire1)->trigger();
        std::_Exit(progress.answered >= 1 && windows_.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A 40-byte-header DIB: the header, colour table and bits given.
std::vector<uint8_t> Dib(int32_t width, int32_t height, int bits, uint32_t imageSize, uint32_t used,
                         const std::vector<uint32_t>& table, const std::vector<uint8_t>& data,
                         uint32_t size = 40, uint32_t compression = 0) {
  std::vector<uint8_t> dib(40 + table.size() * 4);
  PutLE32(dib.data(), size);
  PutLE32(dib.data() + 4, static_cast<uint32_t>(width));
  PutLE32(dib.data() + 8, static_cast<uint32_t>(height));
  PutLE16(dib.data() + 12, 1);
  PutLE16(dib.data() + 14, static_cast<uint16_t>(bits));
  PutLE32(dib.data() + 16, compression);
  PutLE32(dib.data() + 20, imageSize);
  PutLE32(dib.data() + 32, used);
  for (size_t i = 0; i < table.size(); ++i) PutLE32(dib.data() + 40 + 4 * i, table[i]);
  dib.insert(dib.end(), data.begin(), data.end());
  return dib;
}

TEST_F(AcquireTest, ScannedBitmapsAreCheckedBeforeTheyArePlaced) {
  std::vector<uint32_t> grey(256);
  for (uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101;
  const struct {
    const char* label;
    std::vector<uint8_t> dib;
    bool window, reported;
    std::vector<uint32_t> pixels;  // rows top to bottom; empty: the background stays
  } cases[] = {
      // Bottom-up: the last row stored is the top row.
      {"24 bits, image size 0: rows padded to 4 bytes",
       Dib(2, 2, 24, 0, 0, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
       true,
       false,
       {0x090807, 0x0C0B0A, 0x030201, 0x060504}},
      {"8 bits, colours used 0: 256 entries before the bits",
       Dib(3, 1, 8, 0, 0, grey, {5, 6, 255, 0}),
       true,
       false,
       {0x050505, 0x060606, 0xFFFFFF}},
      {"top-down",
       Dib(1, -2, 8, 0, 2, {0x112233, 0x445566}, {0, 0, 0, 0, 1, 0, 0, 0}),
       true,
       false,
       {0x112233, 0x445566}},
      {"core header refused",
       [] {
         std::vector<uint8_t> core = {12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3, 0};
         return core;
       }(),
       false,
       true,
       {}},
      {"height past the data",
       Dib(2, 100, 24, 0, 0, {}, std::vector<uint8_t>(16)),
       false,
       true,
       {}},
      {"image size past the data",
       Dib(2, 2, 24, 1000, 0, {}, std::vector<uint8_t>(16)),
       false,
       true,
       {}},
      {"width overflowing 32 bits",
       Dib(0x7FFFFFFF, 2, 24, 0, 0, {}, std::vector<uint8_t>(16)),
       false,
       true,
       {}},
      {"a colour table read as pixels",
       Dib(2, 2, 24, 0, 1000, {}, std::vector<uint8_t>(16)),
       false,
       true,
       {}},
      {"undecodable compression: the background stays",
       Dib(2, 2, 24, 16, 0, {}, std::vector<uint8_t>(16), 40, 7),
       true,
       false,
       {}},
  };
  for (const auto& c : cases) {
    const size_t before = windows_.size();
    MessageBoxResponder messages;
    PlaceScannedImage(program_, *form_, c.dib);
    EXPECT_EQ(windows_.size(), before + (c.window ? 1 : 0)) << c.label;
    EXPECT_EQ(messages.shown().size(), c.reported ? 1u : 0u) << c.label;
    EXPECT_NE(GFXFile::PrStep, nullptr) << c.label;
    if (!c.window) continue;
    const UDBuffer& doc = windows_.back()->doc;
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < doc.Height(); ++y)
      for (int32_t x = 0; x < doc.Width(); ++x) pixels.push_back(doc.At(x, y) & 0xFFFFFF);
    if (c.pixels.empty()) {
      EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x112233u),
                static_cast<std::ptrdiff_t>(pixels.size()))
          << c.label;
      EXPECT_EQ(doc.changeCount, 0) << c.label;
    } else {
      EXPECT_EQ(pixels, c.pixels) << c.label;
      EXPECT_EQ(doc.changeCount, 1) << c.label;
    }
  }
}

}  // namespace
