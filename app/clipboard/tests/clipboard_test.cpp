// The Edit menu's clipboard commands in real image windows (offscreen, with the
// application's own clipboard): the exact bytes of a copy, pasting selections, clipped
// and transparent pixels, paste as new, delete and cut with their undo steps, pictures of
// other programs and of ImageMagick, and damaged or hostile clipboard data.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <QTemporaryDir>
#include <climits>
#include <map>
#include <cstring>
#include <memory>
#include <vector>

#include "clipboard/clipboardinstall.h"
#include "clipboard/clipboardio.h"
#include "clipboard/copydib.h"
#include "clipboard/editcmds.h"
#include "document/selection.h"
#include "editing/tools.h"
#include "editing/toolsinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs the clipboard commands against a full program state and checks the pixel words, undo lists,
// windows and message boxes they leave. The fixture builds a new Program and main form for each
// test and installs image windows, undo, tools and clipboard commands on them. Tests make images
// with NewImage, mark pixels with Select, call a command, then compare the document with a Picture
// or the clipboard's DIB with bytes built by InfoHeader and Bytes. NewImage makes its image the
// current one, so a test that pastes into another image creates the target after the copy.
constexpr uint32_t kBackground = 0x123456;

// A snapshot that compares with ==, so one check shows that a command or its undo left the size
// and every word alone, selection and transparency flags included.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> words;  // row by row, flag bytes included
  friend bool operator==(const Picture&, const Picture&) = default;
};

// Buffer bounds are inclusive, hence <= in both loops; the words come out top row first, as the
// expected lists are written.
Picture PictureOf(const rasterkit::Buffer& image) {
  Picture p{image.Width(), image.Height(), {}};
  for (int32_t y = image.top; y <= image.bottom; ++y)
    for (int32_t x = image.left; x <= image.right; ++x) p.words.push_back(image.At(x, y));
  return p;
}

// Takes ints so that values above 127 can stand in the braces without a narrowing error; the cast
// keeps the low 8 bits.
QByteArray Bytes(std::initializer_list<int> values) {
  QByteArray bytes;
  for (int v : values) bytes.append(static_cast<char>(v));
  return bytes;
}

// The 40 bytes before the pixels of an uncompressed 32-bit DIB, little-endian: header size, width,
// height, 1 plane, 32 bits, then 24 zero bytes for compression, image size and the rest. Negative
// sizes come out in two's complement, so -4 becomes FC FF FF FF. No size is checked, which lets
// the damaged cases use it too.
QByteArray InfoHeader(int32_t width, int32_t height) {
  QByteArray h = Bytes({40, 0, 0, 0});
  for (int32_t v : {width, height})
    h += Bytes({v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24 & 0xFF});
  return h + Bytes({1, 0, 32, 0}) + QByteArray(24, '\0');
}

// The clipboard takes ownership of the QMimeData, so it is not deleted here.
void SetClipboard(const QString& type, const QByteArray& data) {
  auto* mime = new QMimeData;
  mime->setData(type, data);
  QGuiApplication::clipboard()->setMimeData(mime);
}

// Counts calls of the step hook. It is never reset, so a final 0 covers every decode made while
// CountStep was installed.
int progressSteps = 0;
void NoStart() {}
bool CountStep(int) {
  ++progressSteps;
  return true;
}
void NoEnd() {}

// The members' order matters: the temporary directories are declared before program_ and so
// outlive it, and form_, which refers to program_, is destroyed before it.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.workspace.UntitledCounter = 1;
    program_.settings.FixZoom = false;
    program_.settings.UndoDir = undo_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    // The setting keeps red and blue swapped compared with a pixel word, so it is converted here
    // and the tests can expect kBackground itself in filled pixels.
    program_.settings.BgndCol = SwapColorBytes(kBackground);
    // The clipboard belongs to the application, not to the test; without this an earlier test's
    // copy would still be offered, and the menu test expects Paste to start disabled.
    QGuiApplication::clipboard()->clear();
    form_ = std::make_unique<TMainForm>(program_);
    form_->resize(1000, 800);
    form_->show();
    program_.workspace.WorkArea = form_->WorkspaceWidget()->rect();
    InstallImageWindows(program_, *form_);
    InstallUndoHistory(program_);
    InstallUndoCommands(program_, *form_);
    tools_ = &InstallTools(program_, *form_);
    InstallClipboard(program_, *form_);
    program_.units.Call<op::SelectDefaultTool>();
  }
  void TearDown() override {
    // Iterates over a copy of the list, so that a window leaving ImgForms while it is destroyed
    // cannot disturb the loop. The windows go before the main form.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    // Runs pending deleteLater calls now, while program_ still exists; no event loop would do it
    // between tests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The hooks are static in the library, so the ones the damaged-data test installs would
    // otherwise reach into later tests.
    rasterkit::GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  }

  // A new current image whose pixel (x, y) is pixel(x, y).
  UDBuffer& NewImage(int width, int height, uint32_t (*pixel)(int, int)) {
    // The window joins the workspace's list, which TearDown empties. The returned reference
    // therefore stays good for the whole test, even after further images are made.
    ImageWindow* window =
        NewImageWindow(program_.workspace, program_.units, width, height, QString());
    EXPECT_NE(window, nullptr);
    UDBuffer& doc = window->Document();
    // Pixels are written straight into the document, past the commands, so a new image has no undo
    // step and its change count is still 0 when the command under test runs.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) doc.At(x, y) = pixel(x, y);
    return doc;
  }
  // Only adds pixels to the selection. The flags must be set first, because the bounds and the
  // outline are worked out from them; a test that sets flags alone would leave both out of date.
  void Select(UDBuffer& doc, std::initializer_list<std::pair<int, int>> pixels) {
    for (const auto& [x, y] : pixels) doc.At(x, y) |= kSelectedFlag;
    ComputeSelectionBounds(doc);
    TraceSelectionOutline(program_.units, doc, false);
  }
  // Gives an empty array both when the clipboard has no data and when it lacks this type, so a
  // comparison with golden bytes fails rather than crashes.
  static QByteArray ClipboardData(const QString& type) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data ? data->data(type) : QByteArray();
  }
  // Counts the steps by walking the list from its newest entry; redo picks the redo list instead
  // of the undo list.
  static int UndoCount(const UDBuffer& doc, bool redo = false) {
    int n = 0;
    for (const UndoEntry* e = HistoryOf(doc).Newest(redo); e; e = e->next) ++n;
    return n;
  }

  // Settings and undo files go to directories of the test's own, removed with the fixture.
  QTemporaryDir config_, undo_;
  Program program_;
  std::unique_ptr<TMainForm> form_;
  // Refers to the object InstallTools returned; the fixture does not own it.
  ToolSwitch* tools_ = nullptr;
};

// Gives each pixel of the small test images its own colour with a zero flag byte: x is in the high
// and y in the low half of the blue byte, so Grid(2, 1) is 0xA0B021. This holds while x and y stay
// below 16.
uint32_t Grid(int x, int y) { return 0x00A0B000u | static_cast<uint32_t>(x * 16 + y); }

// Rows are stored bottom first and each word little-endian, so 0x01AABBCC appears as CC BB AA 01.
// Its flag byte 1 must survive the copy.
TEST_F(ClipboardTest, CopyWritesTheWholeImageAsA32BitBottomUpDib) {
  UDBuffer& doc = NewImage(2, 2, [](int x, int y) {
    const uint32_t words[2][2] = {{0x112233, 0x445566}, {0x778899, 0x01AABBCC}};
    return words[y][x];
  });
  ASSERT_TRUE(Copy1Click(program_, true));
  const QByteArray golden =
      InfoHeader(2, 2) + Bytes({0x99, 0x88, 0x77, 0, 0xCC, 0xBB, 0xAA, 1,  // bottom row
                                0x33, 0x22, 0x11, 0, 0x66, 0x55, 0x44, 0});
  EXPECT_EQ(ClipboardData(kDibMimeType), golden);
  // MakeCopyDib must give the same bytes the clipboard received, which ties the command to the
  // function that builds its data.
  EXPECT_EQ(MakeCopyDib(doc), golden);
  // A command may suspend the current tool while it works, but must not leave it so; the other
  // tests repeat this check.
  EXPECT_FALSE(tools_->Suspended());
}

// The four pixels span x 1..3 and y 0..2, so the DIB is 3 by 3 although only four of its nine
// words carry colours. The selection flag itself must not reach the clipboard.
TEST_F(ClipboardTest, CopyOfAnIrregularSelectionMarksTheUnselectedPixelsTransparent) {
  UDBuffer& doc = NewImage(4, 3, Grid);
  doc.At(2, 1) |= kTransparentFlag;  // other flags travel with a selected pixel
  Select(doc, {{1, 0}, {1, 1}, {2, 1}, {3, 2}});
  ASSERT_TRUE(Copy1Click(program_, true));
  // The transparent key as stored: the word 0x01000000, a flag byte of 1 over black.
  const QByteArray none = Bytes({0, 0, 0, 1});
  const QByteArray golden = InfoHeader(3, 3) + none + none +
                            Bytes({0x32, 0xB0, 0xA0, 0}) +                              // row 2
                            Bytes({0x11, 0xB0, 0xA0, 0, 0x21, 0xB0, 0xA0, 1}) + none +  // row 1
                            Bytes({0x10, 0xB0, 0xA0, 0}) + none + none;                 // row 0
  EXPECT_EQ(ClipboardData(kDibMimeType), golden);
  // Copying changes nothing, the selection stays.
  EXPECT_NE(doc.outline, nullptr);
  // The flag is still in the document, so it was removed in the copy only.
  EXPECT_EQ(doc.At(1, 0), Grid(1, 0) | kSelectedFlag);

  // Other programs get the same pixels, the unselected ones fully transparent.
  QImage png;
  ASSERT_TRUE(png.loadFromData(ClipboardData(QStringLiteral("image/png")), "PNG"));
  ASSERT_EQ(png.size(), QSize(3, 3));
  // The decoded format is up to the PNG reader; converting makes pixel() comparable as plain,
  // unpremultiplied ARGB.
  png = png.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // The copied rectangle starts at x = 1, so PNG column 0 is document column 1; rows start at
      // 0 in both.
      const uint32_t word = doc.At(x + 1, y);
      const bool selected = (word & kSelectedFlag) != 0;
      // Selection decides the alpha, not the transparent flag: document pixel (2, 1) carries that
      // flag but is selected, so it is expected opaque.
      EXPECT_EQ(png.pixel(x, y), selected ? (word & 0xFFFFFF) | 0xFF000000u : 0u) << x << "," << y;
    }
}

TEST_F(ClipboardTest, PasteBringsOnlyTheSelectedPixelsToTheTargetsSelectionCorner) {
  UDBuffer& source = NewImage(4, 3, Grid);
  Select(source, {{1, 0}, {1, 1}, {2, 1}, {3, 2}});
  ASSERT_TRUE(Copy1Click(program_, true));
  UDBuffer& target = NewImage(6, 5, [](int, int) { return 0x00FFFFFFu; });
  Select(target, {{2, 1}, {3, 1}});
  // Taken after Select, so the undo check below also demands the target's selection flags back.
  const Picture before = PictureOf(target);
  Paste1Click(program_);
  // The copied rectangle (1..3, 0..2) lands at the selection's corner (2, 1).
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      // Maps a target pixel back to the source: the copy's corner (1, 0) goes to (2, 1), a shift
      // of 1 both ways. Target (3, 1) is source (2, 0), which was not selected, so the white there
      // must remain.
      const int sx = x - 1, sy = y - 1;
      // The range tests come first, so source.At is not called outside the image; for x = 0, sx is
      // -1.
      const bool copied =
          sx >= 1 && sx <= 3 && sy >= 0 && sy <= 2 && (source.At(sx, sy) & kSelectedFlag) != 0;
      // The expected words have no selection flag, even at (2, 1) and (3, 1) where the target had
      // one: pasting ends the selection.
      EXPECT_EQ(target.At(x, y), copied ? Grid(sx, sy) : 0xFFFFFFu) << x << "," << y;
    }
  EXPECT_EQ(target.outline, nullptr);
  EXPECT_EQ(target.changeCount, 1);
  // ASSERT, because the next line follows undoList, which is null without a step.
  ASSERT_EQ(UndoCount(target), 1);
  EXPECT_EQ(HistoryOf(target).undoList->actionKey, "PasteImg");
  EXPECT_FALSE(tools_->Suspended());
  Undo1Click(program_);
  EXPECT_EQ(PictureOf(target), before);
}

// A 5 by 4 copy meets a 3 by 2 image: the target keeps its size, and the columns and rows beyond
// it are dropped.
TEST_F(ClipboardTest, PasteWithoutSelectionStartsAtTheCornerAndIsCutAtTheEdges) {
  NewImage(5, 4, Grid);
  ASSERT_TRUE(Copy1Click(program_, true));
  UDBuffer& target = NewImage(3, 2, [](int, int) { return 0u; });
  Paste1Click(program_);
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(target.At(x, y), Grid(x, y)) << x << "," << y;
}

TEST_F(ClipboardTest, PasteAsNewMakesAnImageOfTheCopiedRectangle) {
  UDBuffer& source = NewImage(4, 3, Grid);
  Select(source, {{1, 0}, {1, 1}, {2, 1}, {3, 2}});
  ASSERT_TRUE(Copy1Click(program_, true));
  const qsizetype windows = program_.workspace.ImgForms.size();
  PasteAsNew1Click(program_);
  ASSERT_EQ(program_.workspace.ImgForms.size(), windows + 1);
  UDBuffer& made = *program_.workspace.ActiveBuffer;
  // The new window must be both the last in the list and the active one, as later commands act on
  // the active buffer.
  ASSERT_EQ(&made, &program_.workspace.ImgForms.last()->Document());
  ASSERT_EQ(made.Width(), 3);
  ASSERT_EQ(made.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool selected = (source.At(x + 1, y) & kSelectedFlag) != 0;
      // With no older pixels underneath, unselected pixels arrive as the transparent key itself,
      // where a paste into an image would skip them.
      EXPECT_EQ(made.At(x, y), selected ? Grid(x + 1, y) : kClipTransparent) << x << "," << y;
    }
  EXPECT_TRUE(made.fileName.isEmpty());
  // The image has no file name and counts as changed from the start, with one undo step of its
  // own.
  EXPECT_EQ(made.changeCount, 1);
  ASSERT_EQ(UndoCount(made), 1);
  EXPECT_EQ(HistoryOf(made).undoList->actionKey, "PasteImgNew");
  EXPECT_FALSE(tools_->Suspended());
}

// Clipboard data that counts how often its DIB is read.
class CountedDib : public QMimeData {
 public:
  // The clipboard owns this object, so the count is kept in the test and reached through a
  // reference, which also lets the const retrieveData raise it.
  explicit CountedDib(const QByteArray& dib, int& reads) : reads_(reads) {
    setData(kDibMimeType, dib);
  }

 protected:
  // Qt calls this for each fetch of the data. Only the DIB type counts, so a look at another
  // format does not spoil the number.
  QVariant retrieveData(const QString& type, QMetaType wanted) const override {
    if (type == kDibMimeType) ++reads_;
    return QMimeData::retrieveData(type, wanted);
  }

 private:
  int& reads_;
};

// Another program's data may be slow to fetch or change between two reads, so one read has to
// serve both the size of the new window and its pixels.
TEST_F(ClipboardTest, PasteAsNewReadsTheClipboardOnce) {
  int reads = 0;
  QGuiApplication::clipboard()->setMimeData(
      new CountedDib(InfoHeader(2, 1) + Bytes({1, 2, 3, 0, 4, 5, 6, 0}), reads));
  PasteAsNew1Click(program_);
  EXPECT_EQ(reads, 1);
  // Stored bytes 1, 2, 3 are blue, green and red, which gives the word 0x030201.
  EXPECT_EQ(PictureOf(*program_.workspace.ActiveBuffer), (Picture{2, 1, {0x030201, 0x060504}}));
}

// With no window to be had, the command must not fall back to pasting into the current image.
TEST_F(ClipboardTest, PasteAsNewWithoutRoomForAWindowLeavesTheCurrentImageAlone) {
  NewImage(3, 2, Grid);
  ASSERT_TRUE(Copy1Click(program_, true));
  // Fills the workspace to its limit; the last image made is the current one that must stay
  // untouched.
  while (program_.workspace.ImgForms.size() < kMaxImageWindows)
    NewImage(2, 2, [](int, int) { return 0x0F0F0Fu; });
  UDBuffer& current = *program_.workspace.ActiveBuffer;
  const Picture before = PictureOf(current);
  // Has to exist before the command runs, so that it answers the message box and records its text.
  MessageBoxResponder responder;
  PasteAsNew1Click(program_);
  EXPECT_EQ(program_.workspace.ImgForms.size(), kMaxImageWindows);
  EXPECT_EQ(program_.workspace.ActiveBuffer, &current);
  EXPECT_EQ(PictureOf(current), before);
  EXPECT_EQ(UndoCount(current), 0);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate("NoMem"));
}

// Only the three chosen pixels change, and they stay selected. The step stores their bounding
// rectangle, corners inclusive: x 1..3 and y 1..2, not the whole 5 by 4 image.
TEST_F(ClipboardTest, DeleteFillsTheSelectionAndRecordsOnlyItsRectangle) {
  UDBuffer& doc = NewImage(5, 4, Grid);
  Select(doc, {{1, 1}, {3, 1}, {2, 2}});
  Delete1Click(program_, true);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool selected = (x == 1 && y == 1) || (x == 3 && y == 1) || (x == 2 && y == 2);
      EXPECT_EQ(doc.At(x, y), selected ? kBackground | kSelectedFlag : Grid(x, y)) << x << "," << y;
    }
  EXPECT_NE(doc.outline, nullptr);
  ASSERT_EQ(UndoCount(doc), 1);
  const UndoEntry& step = *HistoryOf(doc).undoList;
  EXPECT_EQ(step.actionKey, "DeleteImg");
  EXPECT_EQ(rasterkit::Rect(step.left, step.top, step.right, step.bottom),
            rasterkit::Rect(1, 1, 3, 2));
  EXPECT_EQ(doc.changeCount, 1);
  EXPECT_FALSE(tools_->Suspended());
}

// Without a selection all six words become the plain background, so the transparent flag set at
// (1, 1) has to go as well.
TEST_F(ClipboardTest, DeleteWithoutSelectionFillsTheWholeImage) {
  UDBuffer& doc = NewImage(3, 2, Grid);
  doc.At(1, 1) |= kTransparentFlag;
  Delete1Click(program_, true);
  EXPECT_EQ(PictureOf(doc), (Picture{3, 2, std::vector<uint32_t>(6, kBackground)}));
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "DeleteImg");
}

// Cut copies and then deletes, yet must leave a single step under its own name, so one undo brings
// everything back.
TEST_F(ClipboardTest, CutIsOneUndoStepAndUndoRestoresEveryByte) {
  UDBuffer& doc = NewImage(5, 4, Grid);
  Select(doc, {{0, 0}, {1, 0}, {4, 3}});
  const Picture before = PictureOf(doc);
  Cut1Click(program_);
  // The copy went to the clipboard: the selection's rectangle is the whole image here.
  const QByteArray dib = ClipboardData(kDibMimeType);
  ASSERT_EQ(dib.size(), 40 + 5 * 4 * 4);
  // Reads pixel (x, y) from the bottom-up rows behind the 40-byte header. For (4, 3) the offset is
  // 40 + (0 * 5 + 4) * 4 = 56, for (1, 0) it is 40 + (3 * 5 + 1) * 4 = 104.
  auto word = [&](int x, int y) {
    return rasterkit::GetLE32(reinterpret_cast<const uint8_t*>(dib.constData()) + 40 +
                              ((3 - y) * 5 + x) * 4);
  };
  EXPECT_EQ(word(1, 0), Grid(1, 0));
  EXPECT_EQ(word(4, 3), Grid(4, 3));
  // Pixel (2, 0) lies in the selection's rectangle but is not selected: transparent in the copy,
  // unchanged in the document.
  EXPECT_EQ(word(2, 0), kClipTransparent);
  EXPECT_EQ(doc.At(1, 0), kBackground | kSelectedFlag);
  EXPECT_EQ(doc.At(2, 0), Grid(2, 0));
  ASSERT_EQ(UndoCount(doc), 1);
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "CutImg");
  EXPECT_FALSE(tools_->Suspended());
  Undo1Click(program_);
  EXPECT_EQ(PictureOf(doc), before);
  EXPECT_EQ(UndoCount(doc), 0);
}

// The image window's keys ask the hub for the commands by their ids.
TEST_F(ClipboardTest, CommandIdsReachTheCommands) {
  // The binder is attached after SetUp installed the commands, so the hub has to hand over
  // handlers that were registered earlier.
  std::map<Cmd, UnitHub::Handler> bound;
  program_.units.AttachCommandBinder(
      [&bound](Cmd command, const UnitHub::Handler& handler) { bound[command] = handler; });
  for (const Cmd command : {Cmd::Copy1, Cmd::Paste1, Cmd::PasteAsNew1, Cmd::Delete1, Cmd::Cut1})
    EXPECT_TRUE(bound.count(command)) << CommandName(command);
  UDBuffer& doc = NewImage(3, 2, Grid);
  // Run through the bound handler alone. Nothing is selected, so the whole image is copied and
  // filled, and the paste below puts it back from the corner.
  bound[Cmd::Cut1]();
  EXPECT_EQ(PictureOf(doc), (Picture{3, 2, std::vector<uint32_t>(6, kBackground)}));
  ASSERT_EQ(UndoCount(doc), 1);
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "CutImg");
  bound[Cmd::Paste1]();
  EXPECT_EQ(doc.At(2, 1), Grid(2, 1));
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "PasteImg");
}

// Alpha 0 becomes the transparent key whatever the colour beneath, as for the green pixel. Any
// other alpha counts as opaque: blue at 128 comes out as 0x0000FF, without blending.
TEST_F(ClipboardTest, PicturesOfOtherProgramsPasteWithTheirTransparency) {
  QImage picture(3, 2, QImage::Format_ARGB32);
  picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
  picture.setPixel(1, 0, qRgba(0, 255, 0, 0));
  picture.setPixel(2, 0, qRgba(0, 0, 255, 128));
  picture.setPixel(0, 1, qRgba(1, 2, 3, 255));
  picture.setPixel(1, 1, qRgba(40, 50, 60, 255));
  picture.setPixel(2, 1, qRgba(0, 0, 0, 0));
  auto* mime = new QMimeData;
  mime->setImageData(picture);
  QGuiApplication::clipboard()->setMimeData(mime);
  ASSERT_TRUE(ClipboardOffersImage());
  PasteAsNew1Click(program_);
  EXPECT_EQ(
      PictureOf(*program_.workspace.ActiveBuffer),
      (Picture{
          3, 2, {0xFF0000, kClipTransparent, 0x0000FF, 0x010203, 0x28323C, kClipTransparent}}));
}

// The paste commands follow the clipboard at once, without the menu opening; undo and redo take
// their text and state when the menu is about to show.
TEST_F(ClipboardTest, EditMenuFollowsTheClipboardTheStepsAndTheTool) {
  UDBuffer& doc = NewImage(3, 2, Grid);
  QAction* paste = form_->Command(Cmd::Paste1);
  QAction* pasteNew = form_->Command(Cmd::PasteAsNew1);
  QAction* undo = form_->Command(Cmd::Undo1);
  QAction* redo = form_->Command(Cmd::Redo1);
  EXPECT_FALSE(paste->isEnabled());
  EXPECT_FALSE(pasteNew->isEnabled());
  EXPECT_FALSE(form_->Button("PasteBtn")->isEnabled());
  ASSERT_TRUE(Copy1Click(program_, true));
  EXPECT_TRUE(paste->isEnabled());
  EXPECT_TRUE(form_->Button("PasteAsNewBtn")->isEnabled());

  QMenu* menu = form_->Edit1;
  // Emitting the signal runs the menu's refresh without popping it up, which would wait for input.
  emit menu->aboutToShow();
  EXPECT_EQ(undo->text(), "&Undo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(redo->text(), "&Redo");
  EXPECT_FALSE(redo->isEnabled());
  emit menu->aboutToHide();
  // Closed, the menu gives the shortcuts back; their handlers check for themselves.
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(redo->isEnabled());

  // Leaves one step on each side: the paste can be undone and the delete redone, so both captions
  // name an action.
  Paste1Click(program_);
  Delete1Click(program_, true);
  Undo1Click(program_);
  emit menu->aboutToShow();
  EXPECT_EQ(undo->text(), "&Undo Paste");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_EQ(redo->text(), "&Redo Delete");
  EXPECT_TRUE(redo->isEnabled());
  emit menu->aboutToHide();
  // During a tool's click sequence neither step may be taken.
  tools_->ToolPhase = 1;
  emit menu->aboutToShow();
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_FALSE(redo->isEnabled());
  emit menu->aboutToHide();
  tools_->ToolPhase = 0;
  // Opening and closing the menu only refreshes it; the paste step is still the newest.
  EXPECT_EQ(HistoryOf(doc).undoList->actionKey, "PasteImg");

  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(paste->isEnabled());
  EXPECT_FALSE(pasteNew->isEnabled());
}

// Every one of these is refused with the message; the image, its undo and redo steps
// and the library's progress hooks stay as they were.
TEST_F(ClipboardTest, DamagedOrHostileDibsChangeNothing) {
  // Patches the fields the cases vary, by their offsets in the header: 14 bits per pixel, 16
  // compression, 20 image size, 32 colours used. Only the low byte of the bit count is written,
  // enough for the values here.
  auto header = [](int32_t w, int32_t h, int bits, uint32_t compression, uint32_t imageSize,
                   uint32_t used) {
    QByteArray b = InfoHeader(w, h);
    b[14] = static_cast<char>(bits);
    for (int i = 0; i < 4; ++i) {
      b[16 + i] = static_cast<char>(compression >> (8 * i));
      b[20 + i] = static_cast<char>(imageSize >> (8 * i));
      b[32 + i] = static_cast<char>(used >> (8 * i));
    }
    return b;
  };
  struct Case {
    const char* label;
    QByteArray dib;
  };
  // The first four bytes are the header's own size; all FF makes it 4294967295, far beyond the 44
  // bytes present.
  QByteArray sizeBeyond = InfoHeader(1, 1) + QByteArray(4, '\0');
  sizeBeyond[0] = static_cast<char>(0xFF);
  sizeBeyond[1] = sizeBeyond[2] = sizeBeyond[3] = static_cast<char>(0xFF);
  QByteArray twoPlanes = InfoHeader(1, 1) + QByteArray(4, '\0');
  twoPlanes[12] = 2;
  // Several cases aim at 32-bit arithmetic: 32768 * 32768 * 4 is exactly 2^32 and wraps to 0, and
  // 65535 * 16385 * 4 wraps to 196604. Others miss by little: a 2 by 2 image needs 16 bytes and
  // gets 15, and an 8-bit image without a colour count needs a 1024-byte table and gets 100.
  const Case cases[] = {
      {"empty", QByteArray()},
      {"three bytes", Bytes({40, 0, 0})},
      {"header cut short", InfoHeader(1, 1).left(39)},
      {"header size beyond the data", sizeBeyond},
      {"huge width and height", InfoHeader(0x7FFFFFFF, 0x7FFFFFFF) + QByteArray(16, '\0')},
      {"w*h*4 wraps to 0 in 32 bits", InfoHeader(32768, 32768) + QByteArray(16, '\0')},
      {"w*h*4 wraps in 32 bits, size declared",
       header(65535, 16385, 32, 0, 4, 0) + QByteArray(4, '\0')},
      {"negative width", InfoHeader(-4, 1) + QByteArray(16, '\0')},
      {"most negative height", InfoHeader(1, INT32_MIN) + QByteArray(16, '\0')},
      {"zero height", InfoHeader(1, 0)},
      {"truncated rows", InfoHeader(2, 2) + QByteArray(15, '\0')},
      {"truncated top-down rows", InfoHeader(2, -2) + QByteArray(12, '\0')},
      {"declared image size past the data", header(2, 2, 32, 0, 1000, 0) + QByteArray(16, '\0')},
      {"declared image size shorter than the rows",
       header(2, 2, 32, 0, 8, 0) + QByteArray(16, '\0')},
      {"colour table past the data", header(2, 2, 8, 0, 0, 0) + QByteArray(100, '\0')},
      {"colours used near 2^32", header(2, 2, 8, 0, 0, 0xFFFFFFFF) + QByteArray(1032, '\0')},
      {"masks past the data", header(1, 1, 32, 3, 0, 0) + QByteArray(4, '\0')},
      {"seven bits per pixel", header(1, 1, 7, 0, 4, 0) + QByteArray(4, '\0')},
      {"two planes", twoPlanes},
      {"unknown compression", header(1, 1, 8, 9, 4, 0) + QByteArray(1028, '\0')},
      {"run-length rows top-down",
       header(2, -2, 8, 1, 4, 2) + QByteArray(8, '\0') + Bytes({2, 1, 0, 1})},
      {"run-length data ending early",
       header(4, 4, 8, 1, 2, 2) + QByteArray(8, '\0') + Bytes({4, 1})},
  };
  UDBuffer& doc = NewImage(4, 3, Grid);
  // A delete and its undo leave a redo step. Recording any new step would drop it, so its survival
  // shows that a refused paste never got as far as the history.
  Delete1Click(program_, true);
  Undo1Click(program_);
  ASSERT_EQ(UndoCount(doc, true), 1);
  const Picture before = PictureOf(doc);
  // Installed so that the loop can see the hooks put back after each failed decode.
  rasterkit::GFXFile::SetProgFunc(NoStart, CountStep, NoEnd);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both commands face every case, since each could fail at a different point: one before
    // changing the image, the other before opening a window.
    for (const bool asNew : {false, true}) {
      SetClipboard(kDibMimeType, c.dib);
      const qsizetype windows = program_.workspace.ImgForms.size();
      // A new responder for each run, so exactly one message is expected each time.
      MessageBoxResponder responder;
      if (asNew)
        PasteAsNew1Click(program_);
      else
        Paste1Click(program_);
      ASSERT_EQ(responder.shown().size(), 1u);
      EXPECT_EQ(responder.shown()[0].text, Translate("ErrClp"));
      EXPECT_EQ(responder.shown()[0].caption, Translate("Err"));
      EXPECT_EQ(program_.workspace.ImgForms.size(), windows);
      EXPECT_EQ(program_.workspace.ActiveBuffer, &doc);
      EXPECT_EQ(PictureOf(doc), before);
      EXPECT_EQ(UndoCount(doc), 0);
      EXPECT_EQ(UndoCount(doc, true), 1);
      EXPECT_EQ(rasterkit::GFXFile::PrStart, &NoStart);
      EXPECT_EQ(rasterkit::GFXFile::PrStep, &CountStep);
      EXPECT_EQ(rasterkit::GFXFile::PrEnd, &NoEnd);
      EXPECT_FALSE(tools_->Suspended());
    }
  }
  // A good DIB afterwards pastes, without the progress display.
  SetClipboard(kDibMimeType, InfoHeader(1, 2) + Bytes({1, 2, 3, 0, 4, 5, 6, 0}));
  Paste1Click(program_);
  // Rows are stored bottom first, so the second stored pixel lands at y = 0 and the first at y =
  // 1.
  EXPECT_EQ(doc.At(0, 0), 0x060504u);
  EXPECT_EQ(doc.At(0, 1), 0x030201u);
  EXPECT_EQ(UndoCount(doc), 1);
  // A successful paste does record a step, and that clears the redo list.
  EXPECT_EQ(UndoCount(doc, true), 0);
  // The hooks are off while clipboard data is decoded, in the refused cases too.
  EXPECT_EQ(progressSteps, 0);
  EXPECT_EQ(rasterkit::GFXFile::PrStep, &CountStep);
}

// DIBs written by ImageMagick (its BMP files without the 14-byte file header), as they
// are and turned top to bottom, paste as the pixels ImageMagick itself decodes.
TEST_F(ClipboardTest, DibsWrittenByImageMagickPasteAsItsOwnPixels) {
  if (QStandardPaths::findExecutable("convert").isEmpty())
    GTEST_SKIP() << "needs ImageMagick's convert";
  QTemporaryDir dir;
  // 13 pixels do not fill whole 4-byte groups at 8 or 24 bits, so the rows carry padding. The 91
  // pixels fit a 256-colour palette, so the 8-bit files lose nothing.
  QImage picture(13, 7, QImage::Format_RGB32);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) picture.setPixel(x, y, qRgb(x * 19, y * 36, (x * y * 7) & 255));
  ASSERT_TRUE(picture.save(dir.filePath("in.png")));
  const struct {
    const char* label;
    QStringList arguments;
    int bits;
    bool uncompressed;  // can be turned top to bottom
  } writers[] = {
      {"8 bits", {"-type", "Palette", "-compress", "None", "BMP3:out.bmp"}, 8, true},
      {"8 bits run-length", {"-type", "Palette", "BMP3:out.bmp"}, 8, false},
      {"24 bits", {"-type", "TrueColor", "BMP3:out.bmp"}, 24, true},
      {"32 bits", {"-alpha", "set", "BMP:out.bmp"}, 32, true},
  };
  auto run = [&](const QStringList& arguments) {
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    convert.start("convert", arguments);
    EXPECT_TRUE(convert.waitForFinished(60000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    return convert.readAllStandardOutput();
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.label);
    run(QStringList{"in.png"} + writer.arguments);
    QFile file(dir.filePath("out.bmp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bmp = file.readAll();
    const QByteArray rgb = run({"out.bmp", "-depth", "8", "rgb:-"});
    ASSERT_EQ(rgb.size(), 13 * 7 * 3);
    const auto* head = reinterpret_cast<const uint8_t*>(bmp.constData());
    // Confirms that the file really has the depth and compression its label promises. Offsets
    // count from the file's start, 14 more than in the DIB: 28 is the bit count, 30 the
    // compression, where 1 means 8-bit run-length.
    ASSERT_EQ(rasterkit::GetLE16(head + 28), writer.bits);
    ASSERT_EQ(rasterkit::GetLE32(head + 30) == 1, !writer.uncompressed);
    const QByteArray dib = bmp.mid(14);
    // The same rows stored top to bottom: negative height, row order reversed.
    QByteArray topDown = dib;
    // The file header gives the pixel offset from the file's start; less its 14 bytes, it is the
    // offset in the DIB.
    const qsizetype bitsAt = rasterkit::GetLE32(head + 10) - 14;
    // Rows are padded to 4 bytes: at 24 bits, (13 * 24 + 31) / 32 * 4 = 40 for 39 bytes of pixels.
    const qsizetype rowBytes = (13 * writer.bits + 31) / 32 * 4;
    for (int i = 0; i < 7; ++i)
      topDown.replace(bitsAt + i * rowBytes, rowBytes,
                      dib.mid(bitsAt + (6 - i) * rowBytes, rowBytes));
    const int32_t negative = -7;
    std::memcpy(topDown.data() + 8, &negative, 4);
    // Run-length rows differ in length and may not be stored top-down, so those files are pasted
    // only as they are.
    for (const QByteArray& data :
         writer.uncompressed ? QList<QByteArray>{dib, topDown} : QList<QByteArray>{dib}) {
      SetClipboard(kDibMimeType, data);
      MessageBoxResponder responder;
      PasteAsNew1Click(program_);
      ASSERT_TRUE(responder.shown().empty()) << responder.shown()[0].text.toStdString();
      // The expected words have a zero flag byte, so alpha bytes in the 32-bit file must not turn
      // up as flags.
      Picture expected{13, 7, {}};
      for (int i = 0; i < 13 * 7; ++i)
        expected.words.push_back(uint32_t(uint8_t(rgb[3 * i])) << 16 |
                                 uint8_t(rgb[3 * i + 1]) << 8 | uint8_t(rgb[3 * i + 2]));
      EXPECT_EQ(PictureOf(*program_.workspace.ActiveBuffer), expected);
    }
  }
}

}  // namespace
