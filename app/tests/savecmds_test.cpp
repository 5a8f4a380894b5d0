// File > Save and Save As, offscreen with the save dialog and its format options: the type chosen
// by the typed extension, a name without extension and the question before it replaces a file,
// cancelling, AutoReload of a GIF and its Undo (and, in a real image window, its picture on the
// screen), one image of a multi-image file, and the ways Save hands over to Save As.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <functional>

#include "comps/tbuffer.h"
#include "dialogs/dialogsinstall.h"
#include "files/formatfilter.h"
#include "files/loadimage.h"
#include "files/opencmds.h"
#include "files/savecmds.h"
#include "files/saveimage.h"
#include "files/saveinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/program_setup.h"
#include "support/program_windows.h"
#include "support/qt_app.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::Pair;

namespace {

// Plays the user's part in each file dialog that opens: records what the dialog shows,
// then chooses a type (a 1-based index, 0: leave it), types a name and confirms, or
// cancels.
class FileDialogUser {
 public:
  struct Step {
    int chooseType = 0;
    QString typed;  // empty: cancel
  };
  struct Seen {
    int typeIndex = 0;
    QString folder, proposed;
  };
  explicit FileDialogUser(std::vector<Step> steps) : steps_(std::move(steps)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Act(); });
    timer_.start(5);
  }
  const std::vector<Seen>& seen() const { return seen_; }

 private:
  void Act() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    const QStringList filters = dialog->nameFilters();
    const QStringList selected = dialog->selectedFiles();
    seen_.push_back({static_cast<int>(filters.indexOf(dialog->selectedNameFilter())) + 1,
                     dialog->directory().absolutePath(),
                     selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName()});
    if (seen_.size() > steps_.size()) {
      dialog->reject();
      return;
    }
    const Step& step = steps_[seen_.size() - 1];
    if (step.typed.isEmpty()) {
      dialog->reject();
      return;
    }
    if (step.chooseType > 0) {  // as the user does it: through the type box
      auto* box = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      box->setCurrentIndex(step.chooseType - 1);
      emit box->activated(step.chooseType - 1);
      emit box->textActivated(box->currentText());
    }
    dialog->selectFile(step.typed);
    // selectFile leaves the name box alone while it has the focus: type as the user does.
    if (auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      box->setText(step.typed);
    QMetaObject::invokeMethod(dialog, "accept");
  }
  std::vector<Step> steps_;
  std::vector<Seen> seen_;
  QTimer timer_;
};

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SaveCommandsTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(undo_.isValid());
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    program_.settings.ImageDir = dir_.path() + "/";
    program_.settings.DefFileExt = 0;
    program_.settings.AutoReload = false;
    program_.settings.BackupFiles = false;
    InstallUndoHistory(program_);
    InstallSaveCommands(program_);
    ASSERT_TRUE(config_.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    InstallFileDialogs(program_, nullptr);
    savePlus_.reset(program_.units.Call<op::CreateSavePlus>());
    ASSERT_NE(savePlus_, nullptr);
    window_ = std::make_unique<DocWindow>(program_.workspace);
    program_.workspace.ImageForm = window_.get();
    program_.workspace.ActiveBuffer = &doc();
    doc().Alloc(Pair<int>(64, 48));
    // More colours than a palette holds.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        doc().At(x, y) = static_cast<uint32_t>(x * 4 << 16 | y * 5 << 8 | (x + y) * 2);
    doc().neverSaved = true;
    doc().changeCount = 1;
    doc().saveParams.bitsPerPixel = 24;
  }
  void TearDown() override {
    program_.workspace.ImageForm = nullptr;
    program_.workspace.ActiveBuffer = nullptr;
    window_.reset();
    savePlus_.reset();
    program_.units.Clear();
  }
  UDBuffer& doc() { return window_->doc; }
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  static int WritableIndex(const char* extension) {
    return FindFormatForFile(QString("x.") + extension).filterIndex;
  }
  static GFXFile* FormatOfContents(const QString& path) {
    GFXFileDesc desc;
    return GFXFile::Test(QFile::encodeName(path).toStdString(), &desc) ? desc.format : nullptr;
  }

  QTemporaryDir dir_, undo_, config_;
  std::unique_ptr<QWidget> savePlus_;
  std::unique_ptr<DocWindow> window_;
};

TEST_F(SaveCommandsTest, SaveAsTakesTheTypeOfTheTypedExtension) {
  FileDialogUser user({{0, "shot.png"}, {0, "shot.png"}});
  SavePictureAs(program_);
  ASSERT_EQ(user.seen().size(), 2u);
  EXPECT_EQ(user.seen()[0].typeIndex, 1);  // DefFileExt 0: the frame format
  EXPECT_EQ(QDir(user.seen()[0].folder), QDir(dir_.path()));
  EXPECT_EQ(user.seen()[1].typeIndex, WritableIndex("png"));  // shown again with the typed type
  EXPECT_EQ(user.seen()[1].proposed, "shot.png");
  EXPECT_EQ(FormatOfContents(Path("shot.png")), FindFormatForFile("x.png").format);
  EXPECT_EQ(doc().fileName, Path("shot.png"));
  EXPECT_FALSE(doc().neverSaved);
  EXPECT_EQ(doc().changeCount, 0);
  EXPECT_EQ(doc().saveParams.bitsPerPixel, 24);
  EXPECT_EQ(program_.settings.ImageDir, dir_.path() + "/");
  EXPECT_GE(window_->captionUpdates, 1);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"shot.png"});
}

TEST_F(SaveCommandsTest, ANameWithoutExtensionTakesTheChosenType) {
  {
    FileDialogUser user({{WritableIndex("jpg"), "picture"}});
    SavePictureAs(program_);
    ASSERT_EQ(user.seen().size(), 1u);
  }
  EXPECT_EQ(FormatOfContents(Path("picture.jpg")), FindFormatForFile("x.jpg").format);
  EXPECT_EQ(doc().fileName, Path("picture.jpg"));
  // A named document starts in its folder with its own type and name.
  FileDialogUser again({});
  SavePictureAs(program_);
  ASSERT_EQ(again.seen().size(), 1u);
  EXPECT_EQ(again.seen()[0].typeIndex, WritableIndex("jpg"));
  EXPECT_EQ(again.seen()[0].proposed, "picture.jpg");
}

TEST_F(SaveCommandsTest, ANameWithoutExtensionAsksBeforeReplacingTheFileItNames) {
  // An older backup of the file is kept as it is, so the file itself is all that is left of
  // its previous contents.
  program_.settings.BackupFiles = true;
  for (const char* name : {"photo.png", "photo._pn"}) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("old ") + name);
  }
  {
    MessageBoxResponder refuse(QMessageBox::No);
    FileDialogUser user({{WritableIndex("png"), "photo"}, {0, ""}});
    EXPECT_FALSE(SavePictureAs(program_));
    ASSERT_EQ(refuse.shown().size(), 1u);
    EXPECT_TRUE(refuse.shown()[0].text.contains("photo.png"))
        << refuse.shown()[0].text.toStdString();
    EXPECT_EQ(user.seen().size(), 2u);  // the dialog stayed open for another name
  }
  EXPECT_EQ(Bytes(Path("photo.png")), "old photo.png");
  EXPECT_TRUE(doc().neverSaved);

  MessageBoxResponder replace(QMessageBox::Yes);
  FileDialogUser user({{WritableIndex("png"), "photo"}});
  SavePictureAs(program_);
  EXPECT_EQ(replace.shown().size(), 1u);
  EXPECT_EQ(FormatOfContents(Path("photo.png")), FindFormatForFile("x.png").format);
  EXPECT_EQ(doc().fileName, Path("photo.png"));
  EXPECT_EQ(Bytes(Path("photo._pn")), "old photo._pn");
}

TEST_F(SaveCommandsTest, CancellingSaveAsStopsAClose) {
  FileDialogUser user({{0, ""}});
  EXPECT_FALSE(SavePictureAs(program_));
  EXPECT_TRUE(doc().neverSaved);
  EXPECT_EQ(doc().changeCount, 1);
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveCommandsTest, AutoReloadShowsTheGifAndUndoBringsBackThePixels) {
  program_.settings.AutoReload = true;
  Buffer before;
  before.Alloc(Pair<int>(64, 48));
  before.Copy(doc(), Pair<int>(0, 0), 0xFFFFFFFF);
  {
    FileDialogUser user({{WritableIndex("gif"), "reduced.gif"}});
    SavePictureAs(program_);
  }
  ASSERT_NE(HistoryOf(doc()).undoList, nullptr);
  EXPECT_EQ(HistoryOf(doc()).undoList->actionKey, "AutoReload");
  Buffer file;
  ASSERT_TRUE(GFXFile::Load(file, QFile::encodeName(Path("reduced.gif")).toStdString(), nullptr, 0,
                            nullptr));
  QSet<uint32_t> colours;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(doc().At(x, y) & 0xFFFFFF, file.At(x, y) & 0xFFFFFF) << x << "," << y;
      colours.insert(doc().At(x, y) & 0xFFFFFF);
    }
  EXPECT_LE(colours.size(), 256);
  EXPECT_EQ(doc().changeCount, 0);
  EXPECT_EQ(doc().fileName, Path("reduced.gif"));

  UndoStep(doc(), true);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(doc().At(x, y), before.At(x, y)) << x << "," << y;
  EXPECT_NE(doc().changeCount, 0);  // the pixels are no longer what the file holds

  // A true-colour file holds the image: nothing to read back, no step.
  doc().saveParams.bitsPerPixel = 24;
  FileDialogUser png({{WritableIndex("png"), "full.png"}});
  SavePictureAs(program_);
  EXPECT_EQ(HistoryOf(doc()).undoList, nullptr);
  EXPECT_EQ(doc().fileName, Path("full.png"));
}

TEST_F(SaveCommandsTest, ADocumentAtItsFormatsHighestDepthKeepsAllPaletteColours) {
  // A file deeper than any writable depth (a 16-bit-per-channel PNG) leaves depth 0.
  doc().saveParams.bitsPerPixel = 0;
  FileDialogUser user({{WritableIndex("gif"), "many.gif"}});
  SavePictureAs(program_);
  Buffer file;
  ASSERT_TRUE(
      GFXFile::Load(file, QFile::encodeName(Path("many.gif")).toStdString(), nullptr, 0, nullptr));
  QSet<uint32_t> colours;
  for (int y = 0; y < file.Height(); ++y)
    for (int x = 0; x < file.Width(); ++x) colours.insert(file.At(x, y) & 0xFFFFFF);
  EXPECT_GT(colours.size(), 16);
}

TEST_F(SaveCommandsTest, OneImageOfSeveralIsSavedUnderANewName) {
  const QString anim = Path("anim.gif");
  ASSERT_EQ(QProcess::execute("convert", {"-size", "8x8", "xc:red", "xc:blue", "xc:lime", anim}),
            0);
  const QByteArray old = Bytes(anim);
  for (const int frame : {1, 0}) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(LoadImageFile(program_, &doc(), anim, frame, true), kImageLoaded);
    doc().changeCount = 1;
    MessageBoxResponder responder;
    FileDialogUser user({{0, ""}});
    SavePicture(program_);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, "SaveOneOfMany");
    EXPECT_EQ(responder.shown()[0].caption, "Warn");
    EXPECT_EQ(user.seen().size(), 1u);
    EXPECT_EQ(Bytes(anim), old);
  }
  // A single-image file is saved in place, without a question.
  ASSERT_EQ(QProcess::execute("convert", {"-size", "8x8", "xc:red", Path("one.gif")}), 0);
  ASSERT_EQ(LoadImageFile(program_, &doc(), Path("one.gif"), 0, true), kImageLoaded);
  doc().Box(doc().Bounds(), 0x0000FF);
  doc().changeCount = 1;
  MessageBoxResponder responder;
  FileDialogUser user({});
  SavePicture(program_);
  EXPECT_TRUE(responder.shown().empty());
  EXPECT_TRUE(user.seen().empty());
  EXPECT_EQ(doc().changeCount, 0);
  Buffer back;
  ASSERT_TRUE(
      GFXFile::Load(back, QFile::encodeName(Path("one.gif")).toStdString(), nullptr, 0, nullptr));
  EXPECT_EQ(back.At(3, 3) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(SaveCommandsTest, SaveHandsOverToSaveAs) {
  {  // Never saved: straight to the dialog.
    FileDialogUser first({{0, ""}});
    SavePicture(program_);
    EXPECT_EQ(first.seen().size(), 1u);
  }

  // A name whose format cannot be written: the format error, then the dialog.
  doc().neverSaved = false;
  doc().fileName = Path("icon.ico");
  MessageBoxResponder responder;
  FileDialogUser second({{0, ""}});
  SavePicture(program_);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, "ErrSaveImgForm");
  ASSERT_EQ(second.seen().size(), 1u);
  EXPECT_EQ(second.seen()[0].proposed, "icon.frm");  // DefFileExt's type
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SaveCommandsTest, TheCloseQuestionSavesThroughTheInstalledCommand) {
  ASSERT_TRUE(program_.units.Has<op::SavePicture>());
  doc().neverSaved = false;
  doc().fileName = Path("kept.bmp");
  program_.units.Call<op::SavePicture>();
  EXPECT_EQ(doc().changeCount, 0);
  EXPECT_EQ(FormatOfContents(Path("kept.bmp")), FindFormatForFile("x.bmp").format);
}

TEST_F(SaveCommandsTest, TheDialogListsFilesOfATypeInAnyCase) {
  for (const char* name : {"UP.PNG", "low.png", "Mix.Png", "other.gif"}) {
    QFile file(Path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QString text;
  BuildFormatFilter(text, true);
  QFileDialog dialog(nullptr, "t", dir_.path());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(DialogFilters(text));
  auto* model = dialog.findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  dialog.selectNameFilter(DialogFilters(text)[WritableIndex("png") - 1]);
  dialog.show();
  // The model reads the folder in the background.
  const QModelIndex folder = model->index(dir_.path());
  // processEvents returns at once when nothing is pending, so the wait is timed.
  QElapsedTimer waited;
  waited.start();
  while (model->rowCount(folder) < 3 && waited.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  QApplication::processEvents(QEventLoop::AllEvents, 50);
  QStringList listed;
  for (int row = 0; row < model->rowCount(folder); ++row) {
    const QModelIndex entry = model->index(row, 0, folder);
    if (model->flags(entry) & Qt::ItemIsEnabled) listed << entry.data().toString();
  }
  listed.sort();
  EXPECT_EQ(listed, QStringList({"Mix.Png", "UP.PNG", "low.png"}));
}

// Save As with AutoReload in a real image window of the main window: what reaches the screen.
class SaveAsInAWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    ASSERT_TRUE(dir_.isValid());
    program_.settings.UndoDir = dir_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    program_.settings.ImageDir = dir_.path() + "/";
    program_.settings.DefFileExt = 0;
    program_.settings.BackupFiles = false;
    program_.settings.AutoReload = true;
    program_.settings.FixZoom = false;
    form_ = ShowMainWindowWithImageWindows(program_);
    InstallUndoHistory(program_);
    InstallOpenCommands(program_);
    InstallSaveCommands(program_);
    InstallFileDialogs(program_, form_.get());
    savePlus_.reset(program_.units.Call<op::CreateSavePlus>());
  }
  void TearDown() override {
    savePlus_.reset();
    EndProgramWindows(program_, form_);
  }
  // The image pixels as the main window last gave them to the screen (its backing store,
  // not a fresh rendering), one screen pixel per image pixel.
  std::vector<uint32_t> Shown(TImageForm& window) {
    const QImage screen =
        form_->screen()->grabWindow(form_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const UDBuffer& doc = window.Document();
    const QPoint origin = window.ShowBuf->mapTo(form_.get(), QPoint(0, 0));
    const int zoom = window.ShowBuf->width() / doc.Width();
    std::vector<uint32_t> shown;
    for (int y = 0; y < doc.Height(); ++y)
      for (int x = 0; x < doc.Width(); ++x)
        shown.push_back(screen.pixel(origin + QPoint(x, y) * zoom) & 0xFFFFFF);
    return shown;
  }
  static std::vector<uint32_t> Pixels(const UDBuffer& doc) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < doc.Height(); ++y)
      for (int x = 0; x < doc.Width(); ++x) pixels.push_back(doc.At(x, y) & 0xFFFFFF);
    return pixels;
  }
  QTemporaryDir config_, dir_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<QWidget> savePlus_;
};

TEST_F(SaveAsInAWindowTest, AutoReloadShowsThePictureReadBackOnTheScreen) {
  auto* window = qobject_cast<TImageForm*>(
      NewImageWindow(program_.workspace, program_.units, 64, 48, QString()));
  ASSERT_NE(window, nullptr);
  UDBuffer& doc = window->Document();
  for (int y = 0; y < 48; ++y)  // more colours than a palette holds
    for (int x = 0; x < 64; ++x)
      doc.At(x, y) = static_cast<uint32_t>(x * 4 << 16 | y * 5 << 8 | (x + y) * 2);
  doc.saveParams.bitsPerPixel = 24;
  window->ShowBuf->update();
  SettleWindows();
  const std::vector<uint32_t> before = Pixels(doc);
  ASSERT_EQ(Shown(*window), before);
  {
    FileDialogUser user({{FindFormatForFile("x.gif").filterIndex, "reduced.gif"}});
    SavePictureAs(program_);
  }
  SettleWindows();
  ASSERT_EQ(doc.fileName, dir_.path() + "/reduced.gif");
  const std::vector<uint32_t> reloaded = Pixels(doc);
  ASSERT_NE(reloaded, before);  // the file holds fewer colours
  EXPECT_EQ(Shown(*window), reloaded);
}

}  // namespace
