// The image loading road: result codes and messages for good, damaged, foreign, missing
// and stopped files; what a failure leaves behind; what a load leaves in the document;
// the open dialog's preload; and the previous/next file of a folder. Fixtures are made
// with ImageMagick at test time and the pixels are compared with Qt's own PNG decoder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "document/p_udbuf.h"
#include "files/loadimage.h"
#include "files/neighbour.h"
#include "files/opencmds.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/counting_format.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"

#include "document/zoom.h"
#include "support/qt_app.h"
#include "window/zoomcontrol.h"

using rasterkit::GFXFile;
using rasterkit::Pair;

namespace {

// Stands in for the image windows: documents it makes are kept here and every
// window-facing step is recorded.
class RecordingView : public LoadImageView {
 public:
  explicit RecordingView(ImageWorkspace& workspace) : workspace_(workspace) {}

  // The document is owned by `windows` through a unique_ptr, so its address survives later growth
  // of the vector. It starts at 1 x 1 pixel, never saved, and becomes the active buffer at once,
  // as the load that asked for it expects to fill it.
  UDBuffer* NewWindow(const QString& name) override {
    windows.push_back(std::make_unique<UDBuffer>());
    UDBuffer* doc = windows.back().get();
    doc->Alloc(Pair<int>(1, 1));
    doc->neverSaved = true;
    newWindowNames << name;
    workspace_.ActiveBuffer = doc;
    return doc;
  }
  // A failed load has two endings, and this count selects between them: with otherWindows at 0 the
  // new document is the only window and is turned blank, with 1 or more it is released.
  int WindowCount() const override { return otherWindows + static_cast<int>(windows.size()); }
  // Counting is all that happens: the document stays in `windows`, so a test can still look at it
  // after its release.
  void ReleaseCurrentWindow() override { ++released; }
  int UntitledCounter() const override { return 5; }
  void ShowCurrent() override { ++shown; }
  void FitCurrent() override { ++fitted; }
  void RefreshCaption() override { ++captions; }
  void SetSwatches(uint32_t drawing, uint32_t background) override {
    swatches = {drawing, background};
  }
  void AddRecent(const QString& entry) override { recent << entry; }

  std::vector<std::unique_ptr<UDBuffer>> windows;
  QStringList newWindowNames, recent;
  int otherWindows = 0, released = 0, shown = 0, fitted = 0, captions = 0;
  // The start value has its top byte set, which a 0x00RRGGBB colour does not, so a load that never
  // sets the swatches cannot pass for one that did.
  std::pair<uint32_t, uint32_t> swatches{~0u, ~0u};

 private:
  ImageWorkspace& workspace_;
};

class LoadImageTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(dir_.isValid());
    // The provider captures `this` and hands out the address of view_, so it must not be called
    // after the fixture is gone; TearDown clears the units for that reason.
    program_.units.Provide<op::ImageLoadView>([this]() -> LoadImageView* { return &view_; });
    program_.workspace.ActiveBuffer = nullptr;
    // Settings hold blue in the high colour byte, pixels and swatches hold red there. 0x00332211
    // is therefore expected later as 0x112233, and the background 0x00CCBBAA as 0xAABBCC. The
    // three bytes differ from each other so that a forgotten swap shows.
    program_.settings.DrawCol = 0x00332211;  // 0x00BBGGRR
    program_.settings.BgndCol = 0x00CCBBAA;
    program_.settings.AutoLoadPalette = false;
    InstallUndoHistory(program_);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, view_ and its documents before program_. The
    // provider and the active pointer both lead into view_, so they are dropped while it still
    // exists.
    program_.units.Clear();
    program_.workspace.ActiveBuffer = nullptr;
    // The progress functions are set on the class, not on an object, so a function left by one
    // test would also act on the next.
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  }
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  // A colour PNG with little redundancy and no background chunk, so that a load keeps the
  // swatch colours; large images come in several IDAT chunks.
  QString MakePng(const QString& name, const QString& size = "96x64") {
    // The fixed seed gives the same picture for the same size on each call. The "png24:" prefix
    // sets the format whatever the extension, which lets other tests write PNG contents under a
    // .cnt name.
    const QString path = Path(name);
    EXPECT_EQ(QProcess::execute("convert", {"-size", size, "-seed", "3", "plasma:fractal",
                                            "-define", "png:exclude-chunk=bKGD", "png24:" + path}),
              0);
    return path;
  }
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return Path(name);
  }
  // A 400 x 300 PNG cut in the middle of its image data (a later IDAT chunk).
  QString MakeTruncatedPng(const QString& name) {
    // The whole file stays beside the cut one under the "full-" prefix. The prefix goes before the
    // entire name, so `name` has to be a plain file name without a folder.
    QFile full(MakePng("full-" + name, "400x300"));
    EXPECT_TRUE(full.open(QIODevice::ReadOnly));
    const QByteArray bytes = full.readAll();
    return Write(name, bytes.left(bytes.size() / 2));
  }
  // A PNG built chunk by chunk: an 8-bit RGB header of the given size, then the chunks
  // named in `body` (each with an empty payload except IDAT, which gets a tiny stream).
  QString MakeBarePng(const QString& name, uint32_t width, uint32_t height,
                      const QList<QByteArray>& body) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    // PNG stores integers with the high byte first: a width of 70000, 0x00011170, is written as 00
    // 01 11 70.
    for (const uint32_t v : {width, height})
      for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 0xFF);
    // The explicit length is needed because these bytes end in zeros; without it the QByteArray
    // constructor would take them as a C string and stop after the second byte.
    ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
    bytes += Chunk("IHDR", ihdr);
    for (const QByteArray& type : body)
      bytes += Chunk(
          type, type == "IDAT" ? QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8) : QByteArray());
    return Write(name, bytes);
  }
  static QByteArray Chunk(const QByteArray& type, const QByteArray& data) {
    auto be32 = [](uint32_t v) {
      QByteArray b;
      for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xFF);
      return b;
    };
    // The checksum covers type and data but not the length field, while the length counts the data
    // alone. An empty IEND thus has length 0 and a CRC over its four letters.
    const QByteArray typed = type + data;
    uint32_t crc = 0xFFFFFFFFu;  // the CRC-32 of the PNG standard, bit by bit
    for (const char c : typed) {
      crc ^= static_cast<uint8_t>(c);
      // The subtraction builds a mask from the lowest bit: 0 - 1 wraps to all ones and lets the
      // polynomial through, 0 - 0 stays 0 and leaves a plain shift.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return be32(static_cast<uint32_t>(data.size())) + typed + be32(~crc);
  }
  // A failed ASSERT leaves this helper but not the test that called it. The sizes are compared
  // first because the loops run over the reference and would otherwise address pixels outside the
  // document.
  static void ExpectPixelsOf(const UDBuffer& doc, const QString& png) {
    const QImage reference = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(doc.Width(), reference.width());
    ASSERT_EQ(doc.Height(), reference.height());
    // Document coordinates start at left/top rather than at 0, hence the offsets. The top byte is
    // masked off on both sides, since Format_RGB32 fills it with 0xFF and only the colour matters.
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < reference.width(); ++x)
        ASSERT_EQ(doc.At(doc.left + x, doc.top + y) & 0xFFFFFF, reference.pixel(x, y) & 0xFFFFFF)
            << x << "," << y;
  }

  QTemporaryDir dir_;
  // Declared after program_ because it keeps a reference to the workspace inside it.
  RecordingView view_{program_.workspace};
};

TEST_F(LoadImageTest, ResultCodesAndMessagesForANewWindow) {
  // An ordinary open of a FIFO for reading blocks until a writer appears, and none does here, so a
  // load that opened it that way would hang instead of returning kImageNotOpened.
  ASSERT_EQ(mkfifo(QFile::encodeName(Path("pipe.png")).constData(), 0600), 0);
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.png"));
  struct Case {
    const char* what;
    QString file;
    std::vector<int> results;  // any of these
    QString message;           // empty: none
    QMessageBox::StandardButtons buttons;
  };
  // The fixture files are created while this array is initialised, so all of them exist before the
  // first load. Yes and No are offered only where part of an image was read; the cases with
  // nothing to keep get a plain OK. The truncated file may end in either of two codes, but its
  // message and buttons are the same for both.
  const Case cases[] = {
      {"complete PNG", MakePng("good.png"), {kImageLoaded}, "", {}},
      {"truncated PNG",
       MakeTruncatedPng("cut.png"),
       {kImageLoadedPartly, kImageReadError},
       "ErrLoadImg",
       QMessageBox::Yes | QMessageBox::No},
      {"text named .bmp",
       Write("text.bmp", "just some words, not an image\n"),
       {kImageFormatNotSupported},
       "FormNotSup",
       QMessageBox::Ok},
      {"empty file named .png",
       Write("empty.png", ""),
       {kImageFormatNotSupported},
       "FormNotSup",
       QMessageBox::Ok},
      // Recognised by their signature, but no image can come of them.
      {"PNG without image data",
       MakeBarePng("bare.png", 8, 8, {"IEND"}),
       {kImageReadError},
       "ErrOpenImg",
       QMessageBox::Ok},
      {"PNG cut after its header",
       MakeBarePng("header.png", 8, 8, {}),
       {kImageReadError},
       "ErrOpenImg",
       QMessageBox::Ok},
      {"PNG claiming 60000 x 60000",
       MakeBarePng("huge.png", 60000, 60000, {"IDAT", "IEND"}),
       {kImageOutOfMemory},
       "NoMem",
       QMessageBox::Ok},
      {"PNG wider than any image",
       MakeBarePng("wide.png", 70000, 1, {"IDAT", "IEND"}),
       {kImageOutOfMemory},
       "NoMem",
       QMessageBox::Ok},
      {"missing file", Path("none.png"), {kImageNotOpened}, "ErrOpenImg", QMessageBox::Ok},
      {"FIFO", Path("pipe.png"), {kImageNotOpened}, "ErrOpenImg", QMessageBox::Ok},
      {"folder", Path("folder.png"), {kImageNotOpened}, "ErrOpenImg", QMessageBox::Ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new responder for each case keeps the messages apart, so exactly one entry can be
    // demanded. Answering No declines the part read from the truncated file, which makes that case
    // release its window like the other failures.
    MessageBoxResponder responder(QMessageBox::No);
    view_.otherWindows = 1;  // the failed window is released, not turned blank
    // The view is shared by all cases and its counter keeps growing, so the check is on the
    // difference.
    const int released = view_.released;
    const int result = LoadImageFile(program_, nullptr, c.file, 0, false);
    EXPECT_NE(std::find(c.results.begin(), c.results.end(), result), c.results.end()) << result;
    if (c.message.isEmpty()) {
      EXPECT_TRUE(responder.shown().empty());
      EXPECT_EQ(view_.released, released);
    } else {
      ASSERT_EQ(responder.shown().size(), 1u);
      EXPECT_EQ(responder.shown()[0].text, c.message);
      EXPECT_EQ(responder.shown()[0].caption, "Err");
      EXPECT_EQ(responder.shown()[0].buttons, c.buttons);
      EXPECT_EQ(view_.released, released + 1);
    }
    // The window is requested under the file's name before the outcome is known, so failing files
    // appear here too.
    EXPECT_EQ(view_.newWindowNames.last(), c.file);
  }
  // Checked after the loop so that it covers all the failures: none of them may have added an
  // entry.
  EXPECT_EQ(view_.recent, QStringList{Path("good.png")});
}

TEST_F(LoadImageTest, StoppedByTheProgressDisplayWithoutMessage) {
  const QString png = MakePng("stop.png");
  // The second function returns false at its first call, which stops the load. TearDown removes it
  // again.
  GFXFile::SetProgFunc(
      nullptr, [](int) { return false; }, nullptr);
  MessageBoxResponder responder(QMessageBox::Ok);
  view_.otherWindows = 1;
  EXPECT_EQ(LoadImageFile(program_, nullptr, png, 0, false), kImageLoadStopped);
  EXPECT_TRUE(responder.shown().empty());
  EXPECT_EQ(view_.released, 1);
  EXPECT_TRUE(view_.recent.isEmpty());
}

TEST_F(LoadImageTest, ALoadedDocumentIsCleanNamedAndWithoutHistory) {
  const QString png = MakePng("Mixed Case.PNG");
  // A relative path goes in so that the name comparison below proves the load made it absolute.
  const QString relative = QDir::current().relativeFilePath(png);
  EXPECT_EQ(LoadImageFile(program_, nullptr, relative, 0, false), kImageLoaded);
  UDBuffer& doc = *view_.windows.back();
  ExpectPixelsOf(doc, png);
  EXPECT_EQ(doc.fileName, png);  // the full path, case kept
  EXPECT_EQ(doc.changeCount, 0);
  EXPECT_FALSE(doc.neverSaved);
  // Save parameters that write the file back as it was: the PNG format's depth and quality.
  EXPECT_EQ(doc.saveParams.bitsPerPixel, 24);
  EXPECT_FALSE(doc.saveParams.grey);
  EXPECT_EQ(doc.saveParams.quality, 100);
  EXPECT_EQ(view_.recent, QStringList{png});
  EXPECT_EQ(view_.swatches, std::make_pair(uint32_t{0x112233}, uint32_t{0xAABBCC}));
  EXPECT_GE(view_.shown, 1);
  EXPECT_EQ(view_.fitted, 1);

  // Loading into the current document drops its history and selection.
  HistoryOf(*program_.undo, doc).undoList = new UndoEntry;
  // The entries are made with plain `new` and never deleted here: once linked in, they belong to
  // the history, which the next load has to empty.
  HistoryOf(*program_.undo, doc).redoList = new UndoEntry;
  doc.outline = std::make_unique<ChainCode>();
  doc.selLeft = doc.selTop = 1;
  doc.selRight = doc.selBottom = 5;
  doc.changeCount = 3;
  // Passing a document makes the load reuse it: no window is added, and the reference `doc`
  // remains valid for the checks that follow.
  EXPECT_EQ(LoadImageFile(program_, &doc, png, 0, false), kImageLoaded);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
  EXPECT_EQ(doc.outline, nullptr);
  EXPECT_EQ(doc.selRight, kNoSelectionHigh);
  EXPECT_EQ(doc.changeCount, 0);
}

TEST_F(LoadImageTest, RecentEntryKeepsTheNameAndAddsTheImageNumber) {
  // Number 0 means the first or only image and adds nothing; higher numbers are appended as ": N".
  // Letter case and outer spaces of the name must survive, because they are part of the path.
  EXPECT_EQ(RecentFileEntry("/Pics/My Icon.ICO", 1), "/Pics/My Icon.ICO: 1");
  EXPECT_EQ(RecentFileEntry("/Pics/ a.png ", 0), "/Pics/ a.png ");
}

TEST_F(LoadImageTest, RecentEntriesGiveBackFileAndImageNumber) {
  const struct {
    const char* entry;
    const char* file;
    int number;
  } cases[] = {
      {"/Pics/My Icon.ICO: 1", "/Pics/My Icon.ICO", 1},
      {"/p/a.gif: 12", "/p/a.gif", 12},
      {"/p/a: b.gif: 3", "/p/a: b.gif", 3},
      {"/p/a: b.gif", "/p/a: b.gif", 0},
      {"/p/a.gif: ", "/p/a.gif: ", 0},
      {"/p/a.gif: -1", "/p/a.gif: -1", 0},
      {"/p/a.gif: 1x", "/p/a.gif: 1x", 0},
      {"/p/a.gif:3", "/p/a.gif:3", 0},
      {"/p/a.gif: 0", "/p/a.gif", 0},
  };
  // Only a final ": " followed by nothing but digits is split off. "/p/a: b.gif: 3" gives 3 and
  // keeps the earlier colon in the name, while a missing number, a minus sign, a trailing letter
  // or a missing space leaves the whole text as the name.
  for (const auto& c : cases) {
    const RecentFileTarget target = ParseRecentFileEntry(c.entry);
    EXPECT_EQ(target.fileName, c.file) << c.entry;
    EXPECT_EQ(target.imageNumber, c.number) << c.entry;
    // Zero has no round trip: "/p/a.gif: 0" parses to number 0, and building an entry from that
    // gives "/p/a.gif" without the suffix.
    if (c.number > 0) {
      EXPECT_EQ(RecentFileEntry(c.file, c.number), c.entry);
    }
  }
}

TEST_F(LoadImageTest, TheCommandLineOpensImageNOfAFile) {
  const QString anim = Path("anim.gif");
  // Three frames, one plain colour each, numbered from 0: red is 0, blue 1 and lime 2. The colour
  // of a single pixel then tells which frame was opened, so ": 2" must give 0x00FF00.
  ASSERT_EQ(QProcess::execute("convert", {"-size", "4x4", "xc:red", "xc:blue", "xc:lime", anim}),
            0);
  const struct {
    QString argument;
    int result;
    uint32_t colour;  // of the image opened
    QString recent;
  } cases[] = {
      {anim, kImageLoaded, 0xFF0000, anim},
      {anim + ": 2", kImageLoaded, 0x00FF00, anim + ": 2"},
      {anim + ": 1", kImageLoaded, 0x0000FF, anim + ": 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpenCommandLineFile(program_, c.argument), c.result) << c.argument.toStdString();
    const UDBuffer& doc = *view_.windows.back();
    EXPECT_EQ(doc.At(1, 1) & 0xFFFFFF, c.colour) << c.argument.toStdString();
    // The number belongs to the recent entry alone; the document's file name stays the bare path.
    EXPECT_EQ(view_.recent.last(), c.recent);
    EXPECT_EQ(doc.fileName, anim);
  }
  // A file whose name has that form is opened as it is named.
  const QString odd = MakePng("odd.png: 1");
  // "odd.png: 1" exists on disk, so the full name takes precedence over reading it as image 1 of
  // "odd.png", a file that does not exist here.
  EXPECT_EQ(OpenCommandLineFile(program_, odd), kImageLoaded);
  EXPECT_EQ(view_.windows.back()->fileName, odd);
  MessageBoxResponder responder;
  // Makes the failing window one of several, so it is released rather than turned into a blank
  // image.
  view_.otherWindows = 1;
  EXPECT_NE(OpenCommandLineFile(program_, anim + ": 5"), kImageLoaded);  // beyond the last frame
  EXPECT_EQ(responder.shown().size(), 1u);
}

TEST_F(LoadImageTest, KeptPartialImageIsMarkedChanged) {
  const QString cut = MakeTruncatedPng("cut.png");
  MessageBoxResponder responder(QMessageBox::Yes);
  const int result = LoadImageFile(program_, nullptr, cut, 0, false);
  // Which of the two codes comes back depends on how the reader reports the cut; both lead to the
  // same question, and Yes keeps the image.
  EXPECT_TRUE(result == kImageLoadedPartly || result == kImageReadError) << result;
  UDBuffer& doc = *view_.windows.back();
  // The document has the full size from the PNG header although only half of the file's bytes were
  // there.
  EXPECT_EQ(doc.Width(), 400);
  EXPECT_EQ(doc.Height(), 300);
  EXPECT_EQ(doc.fileName, cut);
  EXPECT_NE(doc.changeCount, 0);  // Save must not silently replace the file with the part
  EXPECT_EQ(view_.released, 0);
  // Keeping the part counts as opening the file, so it joins the recent list, unlike a declined
  // part.
  EXPECT_EQ(view_.recent, QStringList{cut});
}

TEST_F(LoadImageTest, DeclinedPartialInTheOnlyWindowLeavesABlankImage) {
  const QString cut = MakeTruncatedPng("cut.png");
  // otherWindows stays 0 here, so the window count is 1 and the failed document must be turned
  // blank instead of released.
  MessageBoxResponder responder(QMessageBox::No);
  LoadImageFile(program_, nullptr, cut, 0, false);
  UDBuffer& doc = *view_.windows.back();
  EXPECT_EQ(view_.released, 0);
  EXPECT_EQ(doc.Width(), 384);
  EXPECT_EQ(doc.Height(), 288);
  EXPECT_EQ(doc.At(0, 0), 0x00AABBCCu);  // the background colour
  EXPECT_EQ(doc.At(383, 287), 0x00AABBCCu);
  EXPECT_TRUE(doc.blankStart);
  EXPECT_TRUE(doc.fileName.isEmpty());
  // The view's counter stands at 5, and the blank image takes the number before it.
  EXPECT_EQ(doc.untitledNo, 4);
  EXPECT_TRUE(view_.recent.isEmpty());
}

TEST_F(LoadImageTest, AFailedLoadLeavesAnExistingDocumentAsItWas) {
  const QString text = Write("text.bmp", "not an image");
  const QString cut = MakeTruncatedPng("cut.png");
  // Both modes run over three kinds of failure: no known format, a partly readable image and a
  // missing file. Only the quiet load of the cut file replaces the document, since nobody is asked
  // and the part is kept.
  for (const bool quiet : {true, false}) {
    for (const QString& file : {text, cut, Path("none.png")}) {
      SCOPED_TRACE(file.toStdString() + (quiet ? " quiet" : ""));
      MessageBoxResponder responder(QMessageBox::No);
      UDBuffer doc;
      doc.Alloc(Pair<int>(3, 2));
      doc.Box(doc.Bounds(), 0x123456);
      doc.fileName = "/old.png";
      doc.changeCount = 2;
      HistoryOf(*program_.undo, doc).undoList = new UndoEntry;
      program_.workspace.ActiveBuffer = &doc;
      view_.otherWindows = 2;
      EXPECT_NE(LoadImageFile(program_, &doc, file, 0, quiet), kImageLoaded);
      const bool keptPart = quiet && file == cut;  // quiet callers get what was read
      EXPECT_EQ(doc.Width(), keptPart ? 400 : 3);
      if (!keptPart) {
        EXPECT_EQ(doc.At(2, 1), 0x123456u);
      }
      EXPECT_EQ(doc.fileName, keptPart ? cut : QString("/old.png"));
      // Nonzero fits both outcomes: an untouched document still has its count of 2, and one that
      // received a part must be marked as changed.
      EXPECT_NE(doc.changeCount, 0);
      // The history survives even when a part was taken over; only a complete load drops it.
      EXPECT_NE(HistoryOf(doc).undoList, nullptr);
      EXPECT_EQ(responder.shown().size(), quiet ? 0u : 1u);
      EXPECT_EQ(view_.released, 0);
      // `doc` ends with this iteration, so the workspace must not keep pointing to it.
      program_.workspace.ActiveBuffer = nullptr;
    }
  }
  EXPECT_TRUE(view_.recent.isEmpty());
}

TEST_F(LoadImageTest, APreviewedFileIsTakenFromThePreload) {
  CountingFormat& counted = CountingFormat::Installed();
  const QString file = MakePng("seen.cnt");
  counted.loads = 0;
  // Plays the open dialog's preview: a quiet load into PreloadImage, after which the test itself
  // sets the valid flag and the result that the later load looks at.
  ASSERT_EQ(LoadImageFile(program_, &Working(program_).PreloadImage, file, 0, true), kImageLoaded);
  Working(program_).PreloadValid = true;
  Working(program_).PreloadResult = 0;
  EXPECT_EQ(LoadImageFile(program_, nullptr, file, 0, false), kImageLoaded);
  EXPECT_EQ(counted.loads, 1);  // the road did not read the file again
  UDBuffer& doc = *view_.windows.back();
  EXPECT_EQ(doc.Width(), 96);
  EXPECT_EQ(doc.fileName, file);
  EXPECT_EQ(doc.changeCount, 0);
  // The preload is used up by the load that takes it, so its image cannot be handed to a second
  // document.
  EXPECT_FALSE(Working(program_).PreloadValid);
  EXPECT_TRUE(Working(program_).PreloadImage.Empty());
}

TEST_F(LoadImageTest, APreloadOfAnotherImageOrAChangedFileIsReadAgain) {
  CountingFormat& counted = CountingFormat::Installed();
  const QString a = MakePng("a.cnt", "40x30"), b = MakePng("b.cnt", "50x20");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
  // The folder "sub" has to exist for this path to resolve. It differs from `a` as text but names
  // the same file, so the preload must still be accepted.
  const QString roundabout = Path("sub/../a.cnt");
  struct Case {
    const char* what;
    QString opened;
    int imageNumber;
    std::function<void()> between;  // after the preview, before opening
    QString expected;               // the file whose pixels the document gets
    int loads;                      // decodes in all
  };
  const Case cases[] = {
      {"same file", a, 0, [] {}, a, 1},
      {"same file by another path", roundabout, 0, [] {}, a, 1},
      {"another file", b, 0, [] {}, b, 2},
      {"another image number", a, 1, [] {}, a, 2},  // a PNG reader reads its one image
      {"rewritten", a, 0, [&] { MakePng("a.cnt", "40x31"); }, a, 2},
      {"same size, other time", a, 0,
       [&] {
         // Contents and size stay the same, so only the modification time, moved back by 60
         // seconds, can show that the preload is out of date. QFile needs to be open for
         // setFileTime to work.
         QFile file(a);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_TRUE(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                      QFileDevice::FileModificationTime));
       },
       a, 2},
  };
  for (const Case& c : cases) {
    // Earlier cases may have rewritten a.cnt or changed its time, so each starts from a new 40 x
    // 30 file.
    MakePng("a.cnt", "40x30");
    counted.loads = 0;
    ASSERT_EQ(LoadImageFile(program_, &Working(program_).PreloadImage, a, 0, true), kImageLoaded)
        << c.what;
    Working(program_).PreloadValid = true;
    Working(program_).PreloadResult = 0;
    c.between();
    UDBuffer doc;
    const LoadImageResult result = LoadImageFile(program_, &doc, c.opened, c.imageNumber, true);
    // The preview itself accounts for one decode: 1 means the preload was used, 2 that the file
    // was read again.
    EXPECT_EQ(counted.loads, c.loads) << c.what;
    // A preload that does not fit is thrown away as well, so no later load can pick it up.
    EXPECT_FALSE(Working(program_).PreloadValid) << c.what;
    EXPECT_TRUE(Working(program_).PreloadImage.Empty()) << c.what;
    EXPECT_EQ(result, kImageLoaded) << c.what;
    ExpectPixelsOf(doc, c.expected);
  }
}

class NeighbourTest : public LoadImageTest {
 protected:
  // In scanner order: A.png, b.png, c.txt (no format), d.png (damaged), e.png, F.png
  void SetUp() override {
    // The base part comes first: it checks the temporary folder and installs what the tests rely
    // on before files are written.
    LoadImageTest::SetUp();
    MakePng("A.png");
    MakePng("b.png");
    Write("c.txt", "text");
    Write("d.png", "\x89PNG but nothing else");
    MakePng("e.png");
    MakePng("F.png");
  }
};

TEST_F(NeighbourTest, PreviousAndNextSkipWhatCannotBeLoaded) {
  struct Case {
    const char* current;
    bool next;
    bool found;
    const char* neighbour;  // empty: none on that side
  };
  // From b.png the step forward passes c.txt and d.png and lands on e.png. A damaged file still
  // works as the starting point. An empty neighbour has two meanings, told apart by currentFound:
  // the end of the folder for F.png, or a starting file that is not there for gone.png.
  const Case cases[] = {
      {"A.png", false, true, ""},      {"A.png", true, true, "b.png"},
      {"b.png", true, true, "e.png"},  {"e.png", false, true, "b.png"},
      {"d.png", true, true, "e.png"},  {"F.png", true, true, ""},
      {"F.png", false, true, "e.png"}, {"gone.png", true, false, ""},
  };
  for (const Case& c : cases) {
    const NeighbourFile n = FindNeighbourFile(Path(c.current), c.next);
    EXPECT_EQ(n.currentFound, c.found) << c.current << c.next;
    EXPECT_EQ(n.file, *c.neighbour ? Path(c.neighbour) : QString()) << c.current << c.next;
  }
}

TEST_F(LoadImageTest, PreviousAndNextStepPastFilesThatGiveNoImage) {
  // In scanner order: 1.png, 2.png and 3.png recognised but unreadable, 4.png, 5.png too large.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("walk"));
  const QString first = MakePng("walk/1.png");
  MakeBarePng("walk/2.png", 8, 8, {"IEND"});
  MakeBarePng("walk/3.png", 8, 8, {});
  const QString fourth = MakePng("walk/4.png", "48x32");
  MakeBarePng("walk/5.png", 60000, 60000, {"IDAT", "IEND"});
  ASSERT_EQ(LoadImageFile(program_, nullptr, first, 0, false), kImageLoaded);
  // The commands load into the active document instead of opening a window, so this reference
  // holds through all the steps.
  UDBuffer& doc = *program_.workspace.ActiveBuffer;
  MessageBoxResponder responder(QMessageBox::No);
  struct Step {
    void (*command)(Program&);
    QString file;  // the document's file afterwards
    int width;
  };
  // The steps build on each other, each starting from the file the previous one left. The third
  // goes back from 4.png over 3.png and 2.png to 1.png, and the fourth finds nothing before it.
  const Step steps[] = {
      {OpenNextBtnClick, fourth, 48},  // past two files that give no image
      {OpenNextBtnClick, fourth, 48},  // nothing readable after it: the document stays
      {OpenPrevBtnClick, first, 96},
      {OpenPrevBtnClick, first, 96},
  };
  for (const Step& step : steps) {
    step.command(program_);
    EXPECT_EQ(program_.workspace.ActiveBuffer, &doc);
    EXPECT_EQ(doc.fileName, step.file);
    EXPECT_EQ(doc.Width(), step.width);
    EXPECT_EQ(doc.changeCount, 0);
    // Trying neighbours must leave no preload behind, whether the step succeeded or not, or a
    // later load could take up an image from the walk.
    EXPECT_FALSE(Working(program_).PreloadValid);
    EXPECT_TRUE(Working(program_).PreloadImage.Empty());
  }
  // The streamed text is evaluated only when the check fails, so indexing the first message is not
  // reached with an empty list.
  EXPECT_TRUE(responder.shown().empty()) << responder.shown()[0].text.toStdString();
}

// Previous/next sets the zoom control to 32 for the coming image; when the user refuses
// a partly readable neighbour the window keeps its image, and the control its zoom.
TEST_F(LoadImageTest, RefusedNeighbourLeavesTheZoomControlAsItWas) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("refuse"));
  const QString first = MakePng("refuse/1.png");
  const QString damaged = Path("refuse/2.png");
  // The file is cut in the top folder and then moved, so that its complete "full-cut.png" does not
  // end up in "refuse" as one more neighbour.
  ASSERT_TRUE(QFile::rename(MakeTruncatedPng("cut.png"), damaged));
  const struct {
    QMessageBox::StandardButton answer;
    QString file;  // the document's file afterwards
    int position;
  } cases[] = {{QMessageBox::No, first, 3}, {QMessageBox::Yes, damaged, kMaxZoomPos}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_EQ(LoadImageFile(program_, nullptr, first, 0, false), kImageLoaded);
    // Set after the load, which may move the control itself. Position 3 differs from kMaxZoomPos,
    // so a restored position can be told from the one set for the coming image.
    SetZoomPosition(program_.workspace, 3);
    MessageBoxResponder responder(c.answer);
    OpenNextBtnClick(program_);
    ASSERT_EQ(responder.shown().size(), 1u);  // keep the partly read image?
    EXPECT_EQ(program_.workspace.ActiveBuffer->fileName, c.file);
    EXPECT_EQ(ZoomPosition(program_.workspace), c.position);
  }
}

TEST_F(NeighbourTest, LoadableMeansAFormatAndReadableContents) {
  EXPECT_TRUE(IsLoadableImage(Path("A.png")));
  EXPECT_FALSE(IsLoadableImage(Path("c.txt")));
  EXPECT_FALSE(IsLoadableImage(Path("d.png")));
  EXPECT_FALSE(IsLoadableImage(Path("missing.png")));  // cannot be opened: no exception
}

}  // namespace
