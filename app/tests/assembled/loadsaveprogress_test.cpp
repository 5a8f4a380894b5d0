// Loading and saving a large image in the assembled program: the current image window
// shows the progress bar with its Cancel button, Cancel stops the operation (a stopped
// save leaves the file on disk as it was, with nothing written beside it), and a finished
// operation tells its time in the status bar.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "comps/dsprogrs.h"
#include "document/p_udbuf.h"
#include "files/loadimage.h"
#include "files/saveimage.h"
#include "shell/unitops.h"
#include "support/assembled_program.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

class LoadSaveProgressTest : public AssembledProgram {
 protected:
  void SetUp() override {
    AssembledProgram::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // Written by Qt's own PNG writer: smooth enough to pack small, varied enough to take
    // every row through the filters.
    QImage picture(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < kWidth; ++x) row[x] = qRgb(x / 24, y / 16, (x + y) / 40);
    }
    ASSERT_TRUE(picture.save(Path()));
  }

  QString Path() const { return dir_.filePath(QStringLiteral("large.png")); }

  // Runs operation; at its first progress step, looks at the window and, when stop is set,
  // presses the Cancel button.
  template <class Operation>
  auto WhileRunning(bool stop, Operation operation) {
    seen_ = {};
    QTimer::singleShot(0, [this, stop] {
      TImageForm* window = CurrentImageForm(program_.workspace);
      if (!window) return;
      seen_.bar = window->ProgressBar->isVisible();
      seen_.cancel = window->CancelProgressBtn->isVisible();
      seen_.busy = program_.units.Call<op::OperationRunning>();
      if (stop) window->CancelProgressBtn->click();
    });
    return operation();
  }

  QString Status() { return CurrentImageForm(program_.workspace)->PanelText(3); }

  // "<operation>  1.23 <seconds>"
  void ExpectTimeTold(const char* operation) {
    const QRegularExpression told(QStringLiteral("^%1 [ \\d]{2}\\d\\.\\d\\d %2$")
                                      .arg(QRegularExpression::escape(Translate(operation)),
                                           QRegularExpression::escape(Translate("Sec"))));
    EXPECT_TRUE(told.match(Status()).hasMatch()) << Status().toStdString();
  }

  struct Seen {
    bool bar = false, cancel = false, busy = false;
  } seen_;
  QTemporaryDir dir_;
};

TEST_F(LoadSaveProgressTest, LoadingShowsProgressAndTellsItsTime) {
  const LoadImageResult result =
      WhileRunning(false, [&] { return LoadImageFile(program_, nullptr, Path(), 0, false); });
  ASSERT_EQ(result, kImageLoaded);
  EXPECT_TRUE(seen_.bar);
  EXPECT_TRUE(seen_.cancel);
  EXPECT_TRUE(seen_.busy);
  UDBuffer& doc = CurrentImageForm(program_.workspace)->Document();
  EXPECT_EQ(doc.Width(), kWidth);
  EXPECT_EQ(doc.At(4800, 3200) & 0xFFFFFF, uint32_t{200} << 16 | 200 << 8 | 200);
  EXPECT_FALSE(CurrentImageForm(program_.workspace)->ProgressBar->isVisible());
  EXPECT_FALSE(CurrentImageForm(program_.workspace)->CancelProgressBtn->isVisible());
  EXPECT_FALSE(program_.units.Call<op::OperationRunning>());
  ExpectTimeTold("ImgLoaded");
}

TEST_F(LoadSaveProgressTest, CancelStopsALoad) {
  const int windows = program_.workspace.ImgForms.size();
  const LoadImageResult result =
      WhileRunning(true, [&] { return LoadImageFile(program_, nullptr, Path(), 0, false); });
  EXPECT_EQ(result, kImageLoadStopped);
  EXPECT_TRUE(seen_.bar);
  EXPECT_FALSE(program_.units.Call<op::OperationRunning>());
  QCoreApplication::processEvents();  // the window of the stopped load goes
  EXPECT_EQ(program_.workspace.ImgForms.size(), windows);
}

TEST_F(LoadSaveProgressTest, SavingShowsProgressAndCancelLeavesTheFileAsItWas) {
  ASSERT_EQ(LoadImageFile(program_, nullptr, Path(), 0, false), kImageLoaded);
  UDBuffer& doc = CurrentImageForm(program_.workspace)->Document();
  for (int x = 0; x < kWidth; ++x) doc.At(x, 0) = 0x123456;  // the file would change
  QFile file(Path());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();

  const int stopped =
      WhileRunning(true, [&] { return SaveImageFile(program_, Path(), doc, nullptr, false); });
  EXPECT_EQ(stopped, kImageSaveStopped);
  EXPECT_TRUE(seen_.bar);
  EXPECT_TRUE(seen_.cancel);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll() == before);
  file.close();
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("large.png")});

  const int saved =
      WhileRunning(false, [&] { return SaveImageFile(program_, Path(), doc, nullptr, false); });
  EXPECT_EQ(saved, kImageSaved);
  EXPECT_TRUE(seen_.bar);
  ExpectTimeTold("ImgSaved");
  const QImage written(Path());
  ASSERT_EQ(written.size(), QSize(kWidth, kHeight));
  EXPECT_EQ(written.pixel(17, 0) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(written.pixel(4800, 3200) & 0xFFFFFF, uint32_t{200} << 16 | 200 << 8 | 200);
}

}  // namespace
