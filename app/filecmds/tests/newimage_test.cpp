// File > New: the size dialog's keys and range, and new images in a real workspace: filled
// with the background colour, and a clear "NoMem" when the image cannot be made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <utility>

#include "document/p_udbuf.h"
#include "filecmds/newfrm.h"
#include "filecmds/newimage.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the dialog with the width field set to width and ended by key; the dialog's result
// and the width it then holds.
std::pair<int, int> RunWithKey(Program& program, int width, int key) {
  TNewForm form(program, nullptr);
  form.SizeX->setValue(width);
  QTimer::singleShot(0, &form, [&form, key] {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(form.SizeX, &press);
  });
  const int result = form.exec();
  return {result, form.SizeX->value()};
}

TEST(NewForm, EnterAcceptsEscCancelsAndSizesStayInRange) {
  QTemporaryDir config;
  Program program;
  ASSERT_TRUE(StartProgramState(program, config.path()));
  EXPECT_EQ(RunWithKey(program, 300, Qt::Key_Return), std::make_pair(int{QDialog::Accepted}, 300));
  EXPECT_EQ(RunWithKey(program, 300, Qt::Key_Escape).first, QDialog::Rejected);
  EXPECT_EQ(RunWithKey(program, 0, Qt::Key_Return).second, 1);
  EXPECT_EQ(RunWithKey(program, 20000, Qt::Key_Return).second, 16384);
}

class NewImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.BgndCol = SwapColorBytes(0x336699);
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(800, 600);
    form_->show();
    InstallImageWindows(program_, *form_);
  }
  void TearDown() override {
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QTemporaryDir config_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(NewImageTest, OneByOneIsFilledWithTheBackgroundColour) {
  ImageWindow* window = CreateNewImage(program_, 1, 1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(program_.workspace.ImageForm, window);
  const UDBuffer& doc = window->Document();
  ASSERT_EQ(doc.Width(), 1);
  ASSERT_EQ(doc.Height(), 1);
  EXPECT_EQ(doc.At(0, 0) & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(doc.changeCount, 0);
}

// An image that cannot be made says so with "NoMem" and leaves no window behind.
TEST_F(NewImageTest, AnImageThatCannotBeMadeSaysNoMem) {
  MessageBoxResponder responder;
  EXPECT_EQ(CreateNewImage(program_, 65535, 65535), nullptr);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate(QStringLiteral("NoMem")));
  EXPECT_FALSE(responder.shown()[0].text.isEmpty());
  EXPECT_TRUE(program_.workspace.ImgForms.isEmpty());
}

}  // namespace
