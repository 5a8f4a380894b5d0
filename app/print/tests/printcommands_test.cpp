// The printing commands as the program installs them (offscreen): Qt's print support stays
// out of the process until the first printing command loads the print module beside the
// program, and a missing module is named in a message instead of failing the command.
// The tests run in their order: the first needs a process that has not printed yet.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "document/p_udbuf.h"
#include "print/printinstall.h"
#include "shell/program.h"
#include "support/loaded_library.h"
#include "support/program_setup.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

constexpr char kPrintSupport[] = "libQt6PrintSupport.so.6";

// Closes the dialogs a command opens and keeps their class names.
class DialogCloser {
 public:
  DialogCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || qobject_cast<QMessageBox*>(dialog)) return;
      closed.push_back(dialog->metaObject()->className());
      dialog->reject();
    });
    timer_.start(5);
  }
  std::vector<std::string> closed;

 private:
  QTimer timer_;
};

class PrintCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    document_.Alloc(Pair<int>(8, 4));
    program_.workspace.ActiveBuffer = &document_;
    form_ = std::make_unique<TMainForm>(program_);
    InstallPrinting(program_, *form_);
  }
  void TearDown() override { form_.reset(); }

  QTemporaryDir config_;
  Program program_;
  UDBuffer document_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(PrintCommandsTest, WithoutTheModuleTheCommandNamesWhatIsMissing) {
  ASSERT_FALSE(LibraryLoaded(kPrintSupport)) << "print support loaded with the program";
  QTemporaryDir elsewhere;
  program_.programDir = elsewhere.path() + QLatin1Char('/');
  MessageBoxResponder messages;
  form_->Command(Cmd::Print1)->trigger();
  ASSERT_EQ(messages.shown().size(), 1u);
  EXPECT_TRUE(messages.shown()[0].text.startsWith(Translate(QStringLiteral("NoLibrary"))));
  EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("libqobprint.so")))
      << messages.shown()[0].text.toStdString();
  EXPECT_FALSE(LibraryLoaded(kPrintSupport));
}

TEST_F(PrintCommandsTest, TheFirstCommandLoadsPrintSupportAndOpensItsDialog) {
  ASSERT_FALSE(LibraryLoaded(kPrintSupport)) << "print support loaded before any command";
  DialogCloser closer;
  form_->Command(Cmd::Print1)->trigger();
  EXPECT_TRUE(LibraryLoaded(kPrintSupport));
  form_->Command(Cmd::Preview1)->trigger();
  EXPECT_EQ(closer.closed, (std::vector<std::string>{"TPrintForm", "TPreviewForm"}));
}

}  // namespace
