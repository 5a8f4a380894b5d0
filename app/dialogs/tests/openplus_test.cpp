// The open dialog with preview (offscreen), driven through File > Open: the information
// texts, the preview's size and place, the image-number scroll bar of a multi-image file,
// a preview handed to the loading road without a second decode, a typed name that differs
// from the preview, images too large to preview, a new selection stopping a running
// decode, the Show Preview switch, Set as default and the recent folders. Fixtures are
// made with ImageMagick; pixels are compared with Qt's own decoders.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "comps/tbuffer.h"
#include "dialogs/dialogsinstall.h"
#include "dialogs/openplus.h"
#include "dialogs/recentfolders.h"
#include "dialogs/tcodlg.h"
#include "document/p_udbuf.h"
#include "files/filedialogs.h"
#include "files/loadimage.h"
#include "files/opencmds.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/counting_format.h"
#include "support/program_setup.h"
#include "window/imagewindow.h"

using rasterkit::GFXFile;
using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Processes events until done() holds or five seconds have passed.
bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  // The condition is tested before events are processed, so one that already holds returns at
  // once. Each pass is capped at 20 ms to keep the deadline in view.
  while (!done() && clock.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // Asked once more because the loop also ends on the timeout; false then tells the caller that
  // the wait failed.
  return done();
}

// Image windows reduced to their documents; the recent entry goes where the program's
// windows send it.
class Documents : public LoadImageView {
 public:
  explicit Documents(Program& program) : program_(program) {}
  // Creates an empty document, owned by docs, and makes it the active buffer. The workspace gets
  // only a plain pointer, so docs must outlive its use.
  UDBuffer* NewWindow(const QString&) override {
    docs.push_back(std::make_unique<UDBuffer>());
    program_.workspace.ActiveBuffer = docs.back().get();
    return program_.workspace.ActiveBuffer;
  }
  int WindowCount() const override { return static_cast<int>(docs.size()); }
  void AddRecent(const QString& entry) override {
    program_.units.Call<op::AddRecentOpenFolder>(entry);
  }
  // Held by pointer so that a document keeps its address, which the workspace and the loader use,
  // when the vector grows.
  std::vector<std::unique_ptr<UDBuffer>> docs;

 private:
  Program& program_;
};

// The smaller of the two scales for a 240 x 180 area decides, enlarging included: 2000x500 is
// limited by its width (240 / 2000 = 0.12) and gives 240x60, while 20x10 grows twelvefold to
// 240x120. For 1x1000 the scaled width would be 0.18, which is raised to 1. A zero side gives a
// default QSize.
TEST(PreviewSize, FitsTheAreaKeepingTheShapeWithSidesOfAtLeastOne) {
  const struct {
    int width, height;
    QSize size;
  } cases[] = {
      {2000, 500, {240, 60}}, {1, 1000, {1, 180}},  {240, 180, {240, 180}}, {20, 10, {240, 120}},
      {1, 1, {180, 180}},     {65535, 1, {240, 1}}, {0, 100, {}},           {100, 0, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PreviewSize(c.width, c.height), c.size) << c.width << "x" << c.height;
}

// Builds a program state, the open dialog's form and image files in temporary folders for each
// test. A test passes its user actions to Open, which runs them inside the modal dialog, and then
// examines the documents, the working state and the decode counter.
class OpenPlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && dir_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    // The counting format is not created by the fixture, so the counter and hook of an earlier
    // test must be cleared here.
    counted_.loads = 0;
    counted_.duringLoad = nullptr;
    program_.units.Provide<op::ImageLoadView>([this]() -> LoadImageView* { return &documents_; });
    InstallFileDialogs(program_, nullptr);
    form_.reset(qobject_cast<TOpenPlus*>(program_.units.Call<op::CreateOpenPlus>()));
    ASSERT_NE(form_, nullptr);
    // Tests compare this folder and the recent entries as text, so the closing slash matters.
    program_.settings.ImageDir = dir_.path() + "/";
    program_.settings.DefFileExt = 0;
    // The png24: prefix makes the content PNG in spite of the .cnt ending, which leads to the
    // format that counts its loads. Fixed seeds keep the pixels repeatable, and the differing
    // sizes tell the two files apart.
    a_ = MakeImage("a.cnt", {"-size", "30x20", "-seed", "3", "plasma:fractal"}, "png24:");
    b_ = MakeImage("b.cnt", {"-size", "60x10", "-seed", "5", "plasma:fractal"}, "png24:");
    // Each xc: colour becomes one frame, so image index 3 is yellow. GIF loads do not raise the
    // counter.
    gif_ = MakeImage("anim.gif",
                     {"-size", "20x10", "xc:red", "xc:lime", "xc:blue", "xc:yellow", "xc:magenta"},
                     "");
    QFile fake(fake_ = dir_.filePath("fake.png"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("not an image");
  }
  void TearDown() override {
    // The form goes first, while the program and the documents it works with still exist.
    form_.reset();
    // The hook may refer to local variables of the test that has just ended.
    counted_.duringLoad = nullptr;
    // documents_ is declared after program_ and is destroyed before it, so the workspace must not
    // keep a pointer to one of its buffers.
    program_.workspace.ActiveBuffer = nullptr;
  }

  QString MakeImage(const QString& name, QStringList arguments, const QString& prefix) {
    arguments << prefix + dir_.filePath(name);
    // EXPECT is used because gtest's ASSERT macros need a function returning void, and this one
    // returns the path.
    EXPECT_EQ(QProcess::execute("convert", arguments), 0);
    return dir_.filePath(name);
  }
  // Moves the dialog's current file, as a click in its list does.
  void Select(const QString& path) {
    TCustomOpenDialog& dialog = *form_->CustomOpenDialog1;
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QListView*>("listView");
    ASSERT_TRUE(model && view);
    // The file system model fills in its folders asynchronously, so a file may not have a valid
    // index yet.
    ASSERT_TRUE(WaitFor([&] { return model->index(path).isValid(); })) << path.toStdString();
    view->setFocus();
    // Changing the current index makes the dialog report the selection, which reaches
    // SelectionChanged and then the form. Execute clears the current index on each run, so
    // choosing the same file in a later run is again a change.
    view->setCurrentIndex(model->index(path));
  }
  // File > Open with body acting in the running dialog; body ends with accepting it or
  // leaves it to be cancelled.
  void Open(const std::function<void()>& body) {
    // The dialog's exec blocks, so the body is queued first and runs once the dialog's event loop
    // turns. Capturing by reference works because Open does not return before the dialog has
    // closed.
    QTimer::singleShot(0, form_.get(), [&] {
      body();
      // An accepted dialog is already hidden. One still showing, because the body did not accept
      // it or the accept was refused, is cancelled here, or the test would hang.
      if (form_->CustomOpenDialog1->isVisible()) form_->CustomOpenDialog1->reject();
    });
    OpenImageClick(program_);
  }
  void Accept() { form_->CustomOpenDialog1->accept(); }
  static void ExpectPixelsOf(const rasterkit::Buffer& image, const QString& file,
                             const char* format) {
    // The decoder is named because the .cnt ending does not tell Qt the format. RGB32 fills the
    // top byte, which is why the comparison masks it off on both sides.
    const QImage reference = QImage(file, format).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    // The sizes are asserted first, so that the loops cannot read outside the image.
    ASSERT_EQ(image.Width(), reference.width());
    ASSERT_EQ(image.Height(), reference.height());
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < reference.width(); ++x)
        ASSERT_EQ(image.At(image.left + x, image.top + y) & 0xFFFFFF,
                  reference.pixel(x, y) & 0xFFFFFF)
            << x << "," << y;
  }

  QTemporaryDir config_, dir_;
  Program program_;
  CountingFormat& counted_ = CountingFormat::Installed();
  Documents documents_{program_};
  // Declared after program_ and documents_, so that even without TearDown it would be destroyed
  // before them.
  std::unique_ptr<TOpenPlus> form_;
  QString a_, b_, gif_, fake_;
};

TEST_F(OpenPlusTest, ThePreviewedFileOpensWithoutASecondDecode) {
  Open([&] {
    Select(a_);
    EXPECT_EQ(form_->PreviewFileName, a_);
    EXPECT_EQ(counted_.loads, 1);
    EXPECT_TRUE(Working(program_).PreloadValid);
    EXPECT_EQ(form_->PicColor->text(), "Colour image");
    EXPECT_EQ(form_->PicSize->text(), "Size: 30x20 pixels");
    EXPECT_EQ(form_->PicBPP->text(), "Bits per pixel: 24");
    EXPECT_EQ(form_->PicBPC->text(), "Bits per channel: 8");
    EXPECT_EQ(form_->PicBytes->text(), QString("Size in bytes: %1").arg(QFileInfo(a_).size()));
    EXPECT_EQ(form_->PicMod->text(),
              "Modified: " + QFileInfo(a_).lastModified().toString("MM/dd/yyyy hh:mm"));
    EXPECT_FALSE(form_->ImgNum->isVisible());
    // 30 x 20 scaled by 8 and centred in the 240 x 180 area at (4, 52).
    EXPECT_TRUE(form_->PreviewBuf->isVisible());
    // The top edge is 52 + (180 - 160) / 2 = 62.
    EXPECT_EQ(form_->PreviewBuf->geometry(), QRect(4, 62, 240, 160));
    EXPECT_EQ(Working(program_).PreviewImage.Width(), 240);
    form_->LoadPreview();  // the same selection again
    EXPECT_EQ(counted_.loads, 1);

    Select(fake_);
    for (QLabel* label : {form_->PicColor, form_->PicSize, form_->PicBPP, form_->PicBPC,
                          form_->PicBytes, form_->PicMod})
      EXPECT_TRUE(label->text().isEmpty()) << label->objectName().toStdString();
    // The failed read also ends the validity of the earlier preload, so the pixels of a cannot be
    // taken for this file.
    EXPECT_FALSE(Working(program_).PreloadValid);
    EXPECT_FALSE(form_->PreviewBuf->isVisible());

    Select(b_);
    Select(a_);
    // One load for the first a, one for b and one for a again: only the latest preview is kept.
    // The unreadable file adds none.
    EXPECT_EQ(counted_.loads, 3);
    Accept();
  });
  // Still three after accepting, so the document's pixels came from the preload.
  EXPECT_EQ(counted_.loads, 3);
  ASSERT_EQ(documents_.docs.size(), 1u);
  const UDBuffer& doc = *documents_.docs[0];
  EXPECT_EQ(doc.fileName, a_);
  EXPECT_EQ(doc.changeCount, 0);
  ExpectPixelsOf(doc, a_, "PNG");
  EXPECT_FALSE(Working(program_).PreloadValid);
  EXPECT_TRUE(Working(program_).PreloadImage.Empty());
  EXPECT_EQ(program_.settings.ImageDir, dir_.path() + "/");
  ASSERT_GE(form_->RecFolders->count(), 1);
  // The entry travels from the loader through Documents::AddRecent to the form, which keeps the
  // folder and drops the file name.
  EXPECT_EQ(form_->RecFolders->itemText(0), dir_.path() + "/");
}

TEST_F(OpenPlusTest, AMultiImageFileOffersItsImagesAndOpensTheChosenOne) {
  Open([&] {
    Select(gif_);
    EXPECT_TRUE(form_->ImgNum->isVisible());
    EXPECT_TRUE(form_->ImgNumLab->isVisible());
    EXPECT_EQ(form_->ImgNum->minimum(), 0);
    // The scroll bar counts from 0 and the label from 1: five frames give 0 to 4, and value 3
    // reads "image 4".
    EXPECT_EQ(form_->ImgNum->maximum(), 4);
    EXPECT_EQ(form_->ImgNumLab->text(), "image 1");
    EXPECT_EQ(Working(program_).PreloadImage.At(0, 0) & 0xFFFFFF, 0xFF0000u);
    form_->ImgNum->setValue(3);
    EXPECT_EQ(form_->OpenImageNumber, 3);
    EXPECT_EQ(form_->ImgNumLab->text(), "image 4");
    EXPECT_EQ(Working(program_).PreloadImage.imageIndex, 3);
    EXPECT_EQ(Working(program_).PreloadImage.At(0, 0) & 0xFFFFFF,
              0xFFFF00u);  // the fourth frame is yellow
    // 20 x 10 grows by 12 to 240 x 120, and its top is 52 + (180 - 120) / 2 = 82.
    EXPECT_EQ(form_->PreviewBuf->geometry(), QRect(4, 82, 240, 120));
    Accept();
  });
  ASSERT_EQ(documents_.docs.size(), 1u);
  const UDBuffer& doc = *documents_.docs[0];
  EXPECT_EQ(doc.imageIndex, 3);
  EXPECT_EQ(doc.Width(), 20);
  EXPECT_EQ(doc.At(5, 5) & 0xFFFFFF, 0xFFFF00u);
  // Another file starts again at its first image.
  Open([&] {
    Select(gif_);
    EXPECT_EQ(form_->ImgNum->value(), 0);
    EXPECT_EQ(form_->ImgNumLab->text(), "image 1");
  });
}

TEST_F(OpenPlusTest, ANameTypedAfterThePreviewOpensThatFilesOwnPixels) {
  Open([&] {
    Select(gif_);
    // Leaves a nonzero image number behind, which must not carry over to b: its document is
    // expected to have index 0.
    form_->ImgNum->setValue(2);
    Select(a_);
    ASSERT_TRUE(Working(program_).PreloadValid);
    // Only the name changes here; the preload still holds a, so accepting has to decode b.
    form_->CustomOpenDialog1->SetSelFileName("b.cnt");
    Accept();
  });
  ASSERT_EQ(documents_.docs.size(), 1u);
  const UDBuffer& doc = *documents_.docs[0];
  EXPECT_EQ(doc.fileName, b_);
  EXPECT_EQ(doc.imageIndex, 0);
  ExpectPixelsOf(doc, b_, "PNG");
  EXPECT_EQ(counted_.loads, 2);  // a for the preview, b when opened
}

TEST_F(OpenPlusTest, ImagesTooLargeAreDescribedButNotDecoded) {
  // A PNG header that promises 10000 x 10000 pixels and nothing more.
  QByteArray bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x27\x10\0\0\x27\x10\x08\x02\0\0\0", 29);
  uint32_t crc = 0xFFFFFFFFu;  // the CRC-32 of the PNG standard over type and data
  for (const char c : bytes.mid(12, 17)) {
    crc ^= static_cast<uint8_t>(c);
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc = ~crc;
  // PNG stores the checksum with its highest byte first.
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((crc >> shift) & 0xFF);
  QFile huge(dir_.filePath("huge.cnt"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  huge.write(bytes);
  huge.close();
  Open([&] {
    Select(huge.fileName());
    EXPECT_EQ(form_->PicSize->text(), "Size: 10000x10000 pixels");
    EXPECT_TRUE(form_->PreviewNote->isVisible());
    EXPECT_EQ(form_->PreviewNote->text(), Translate("PrevTooBig"));
    // Guards the check above, which would also pass if Translate merely handed back the key.
    EXPECT_NE(form_->PreviewNote->text(), "PrevTooBig");
    EXPECT_FALSE(form_->PreviewBuf->isVisible());
    Select(a_);
    EXPECT_FALSE(form_->PreviewNote->isVisible());
    EXPECT_TRUE(form_->PreviewBuf->isVisible());
  });
  // The one load is that of a; the huge file was described without being decoded.
  EXPECT_EQ(counted_.loads, 1);
  EXPECT_TRUE(documents_.docs.empty());
  EXPECT_FALSE(Working(program_).PreloadValid);
  EXPECT_TRUE(Working(program_).PreloadImage.Empty());
}

TEST_F(OpenPlusTest, ANewSelectionStopsTheRunningDecode) {
  bool moved = false;
  counted_.duringLoad = [&] {
    if (moved) return;
    // Set before selecting, so that the load of b, which runs this hook too, does not select
    // again.
    moved = true;
    Select(b_);  // the user picks another file while a is being read
  };
  Open([&] {
    Select(a_);
    EXPECT_FALSE(Working(program_).PreloadValid);  // a's read was stopped
    // The read of b follows from the event loop after a's has been given up, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return Working(program_).PreloadValid; }));
    EXPECT_EQ(form_->PreviewFileName, b_);
    EXPECT_EQ(Working(program_).PreloadImage.fileName, b_);
    EXPECT_EQ(Working(program_).PreviewImage.Width(), 240);
    EXPECT_EQ(Working(program_).PreviewImage.Height(), 40);
    EXPECT_EQ(form_->PicSize->text(), "Size: 60x10 pixels");
    Accept();
  });
  // One load begun for a and one for b; opening the document adds none.
  EXPECT_EQ(counted_.loads, 2);
  ASSERT_EQ(documents_.docs.size(), 1u);
  ExpectPixelsOf(*documents_.docs[0], b_, "PNG");
}

TEST_F(OpenPlusTest, ShowPreviewSwitchesTheDecodeOffAndOn) {
  Open([&] {
    Select(a_);
    form_->ShowPreview->click();
    EXPECT_FALSE(form_->PreviewBuf->isVisible());
    Select(b_);
    EXPECT_EQ(form_->PicSize->text(), "Size: 60x10 pixels");
    EXPECT_FALSE(Working(program_).PreloadValid);
    // The size came from b without a decode, so the count still stands at a's single load.
    EXPECT_EQ(counted_.loads, 1);
    form_->ShowPreview->click();
    EXPECT_TRUE(form_->PreviewBuf->isVisible());
    // Switching the preview back on decodes the file selected meanwhile, with no new selection
    // needed.
    EXPECT_EQ(counted_.loads, 2);
    EXPECT_EQ(Working(program_).PreloadImage.fileName, b_);
  });
  EXPECT_TRUE(documents_.docs.empty());
  EXPECT_FALSE(Working(program_).PreloadValid);
}

TEST_F(OpenPlusTest, SetAsDefaultTakesAFormatButNotAllFormats) {
  int formats = 0;
  for (const GFXFile* format = GFXFile::Formats(); format; format = format->next) ++formats;
  Open([&] {
    // Type indexes start at 1, so this is the entry after the last format, the one for all
    // formats.
    form_->CustomOpenDialog1->SetSelFilterIndex(formats + 1);
    form_->SetAsDefault->click();
    EXPECT_EQ(program_.settings.DefFileExt, 0);
    form_->CustomOpenDialog1->SetSelFilterIndex(3);
    form_->SetAsDefault->click();
    // The setting counts from 0: type 3 in the dialog is stored as 2.
    EXPECT_EQ(program_.settings.DefFileExt, 2);
  });
}

TEST_F(OpenPlusTest, RecentFoldersMoveToTheTopKeepEightAndSurviveTheRun) {
  // Nine folders overflow the list of eight, so F0, the oldest, drops out. Adding F3 again then
  // moves it to the top instead of listing it twice, and the image number after the file name is
  // ignored.
  for (int i = 0; i < 9; ++i) form_->AddRecentFolder(QString("/pics/F%1/image.png").arg(i));
  form_->AddRecentFolder("/pics/F3/other.gif: 2");
  QStringList expected{"/pics/F3/", "/pics/F8/", "/pics/F7/", "/pics/F6/",
                       "/pics/F5/", "/pics/F4/", "/pics/F2/", "/pics/F1/"};
  auto items = [&] {
    QStringList list;
    for (int i = 0; i < form_->RecFolders->count(); ++i) list << form_->RecFolders->itemText(i);
    return list;
  };
  EXPECT_EQ(items(), expected);
  EXPECT_EQ(form_->RecFolders->currentIndex(), -1);
  form_.reset();  // written at the end, read at the start
  form_.reset(qobject_cast<TOpenPlus*>(program_.units.Call<op::CreateOpenPlus>()));
  EXPECT_EQ(items(), expected);
  EXPECT_EQ(ReadRecentFolders("OF Items"), expected);
  // Choosing one moves the dialog there.
  QString folder;
  Open([&] {
    form_->RecFolders->setCurrentIndex(-1);
    form_->AddRecentFolder(b_);
    // Moves away first, so that the final folder can only come from the chosen entry.
    form_->CustomOpenDialog1->setDirectory(QDir::homePath());
    form_->RecFolders->setCurrentIndex(0);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test sends it
    // itself.
    emit form_->RecFolders->activated(0);
    folder = form_->CustomOpenDialog1->directory().absolutePath();
  });
  EXPECT_EQ(folder, dir_.path());
}

TEST_F(OpenPlusTest, CancellingOpensNothingAndDropsThePreview) {
  Open([&] { Select(a_); });
  EXPECT_TRUE(documents_.docs.empty());
  EXPECT_FALSE(Working(program_).PreloadValid);
  EXPECT_TRUE(Working(program_).PreloadImage.Empty());
  EXPECT_TRUE(Working(program_).PreviewImage.Empty());
}

}  // namespace
