// The image document: its fresh state, attributes, title, destruction of its undo history,
// adopting a preloaded image, the working documents and thumbnails.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "document/p_udbuf.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "support/qt_app.h"
#include "support/same_pixels.h"
#include "undo/undofrm.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXtra32;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// Entries of one list, built by hand the way the undo engine keeps them: newest first,
// with the document counters and the totals raised by each entry's KB.
struct ListRefs {
  // References into the history and the store, so a ListRefs passed by value still changes the
  // real list and counters. Both owners must outlive it.
  UndoEntry*& head;
  int64_t& memKB;
  int64_t& diskKB;
  int64_t& memTotal;
  int64_t& diskTotal;
};

// An empty diskFile makes an entry that holds its pixels in memory; otherwise the entry is on disk
// and a file of that name is written. The size counted comes from the rectangle in both cases.
void AddEntry(ListRefs list, Rect r, const QString& diskFile) {
  auto* entry = new UndoEntry;
  entry->left = r.left;
  entry->top = r.top;
  entry->right = r.right;
  entry->bottom = r.bottom;
  if (diskFile.isEmpty()) {
    // The edges are inclusive, hence the + 1: Rect(0, 0, 99, 99) needs 100 x 100 pixels.
    entry->saved.Alloc(Pair<int>(r.right - r.left + 1, r.bottom - r.top + 1));
  } else {
    // This flag also decides below whether the KB go to the disk or the memory counters.
    entry->onDisk = 1;
    entry->tempName = diskFile;
    QFile file(diskFile);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Four bytes are enough, because the tests look at whether the file exists and SizeKB() does
    // not depend on its contents. The file is closed when the branch ends.
    file.write("undo");
  }
  // Links both ways before the head moves: the new entry points to the old head, and the old head,
  // if there is one, points back.
  entry->next = list.head;
  if (list.head != nullptr) list.head->prev = entry;
  list.head = entry;
  (entry->onDisk ? list.diskKB : list.memKB) += entry->SizeKB();
  (entry->onDisk ? list.diskTotal : list.memTotal) += entry->SizeKB();
}

ListRefs UndoOf(UndoStore& undo, UDBuffer& d) {
  UndoHistory& h = HistoryOf(undo, d);
  return {h.undoList, h.undoMemKB, h.undoDiskKB, undo.UndoMemTotal, undo.UndoDiskTotal};
}
ListRefs RedoOf(UndoStore& undo, UDBuffer& d) {
  UndoHistory& h = HistoryOf(undo, d);
  return {h.redoList, h.redoMemKB, h.redoDiskKB, undo.RedoMemTotal, undo.RedoDiskTotal};
}

// The store's four totals copied by value, so a snapshot stays fixed while documents come and go
// and can be compared with a later one.
struct Totals {
  int64_t undoMem, undoDisk, redoMem, redoDisk;
  static Totals Now(const UndoStore& u) {
    return {u.UndoMemTotal, u.UndoDiskTotal, u.RedoMemTotal, u.RedoDiskTotal};
  }
  bool operator==(const Totals&) const = default;
};

// The same seed gives the same pixels on every run. The mask leaves the top byte of each pixel
// clear, so the pictures carry colour bits alone.
void Fill(Buffer& b, uint32_t seed) {
  std::mt19937 random(seed);
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) b.At(x, y) = random() & 0xFFFFFF;
}

class DocumentTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    // A fatal failure here makes the test body be skipped, so no test writes undo files to a
    // folder that was never made.
    ASSERT_TRUE(folder_.isValid());
    InstallUndoHistory(program_);
  }
  UndoStore& Undo() const { return *program_.undo; }
  QString File(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }
  // Declared after program_ and so destroyed before it, removing whatever files are left. A test's
  // own documents are gone by then, so their destructors still find the folder.
  QTemporaryDir folder_;
};

TEST_F(DocumentTest, FreshDocumentHasNoSelectionPaletteOrHistory) {
  UDBuffer doc;
  EXPECT_TRUE(doc.Empty());
  EXPECT_EQ(doc.saveParams.bitsPerPixel, 24);
  EXPECT_FALSE(doc.saveParams.grey);
  EXPECT_EQ(doc.palette, nullptr);
  EXPECT_EQ(doc.outline, nullptr);
  EXPECT_EQ(doc.zoomOutline, nullptr);
  // The empty selection is inverted, with the low edges at 0x10000 and the high ones at -1, so no
  // coordinate can lie inside it.
  EXPECT_EQ(Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom),
            Rect(0x10000, 0x10000, -1, -1));
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
  EXPECT_EQ(doc.changeCount, 0);
  EXPECT_FALSE(doc.neverSaved);
  EXPECT_TRUE(doc.fileName.isEmpty());
}

// No fixture: the title is first asked for before any program, and so any language, exists.
TEST(DocumentTitle, IsFileNameOrNumberedUntitled) {
  UDBuffer doc;
  doc.untitledNo = 3;
  EXPECT_EQ(DocumentTitle(doc), QStringLiteral(" 3"));  // no language yet: empty text
  Program program;
  EXPECT_EQ(DocumentTitle(doc), QStringLiteral("Untitled 3"));  // an empty language: the key
  // Keys and texts are parallel lists: the text at an index translates the key at the same index.
  program.language.messageKeys = {QStringLiteral("Untitled")};
  program.language.messageTexts = {QStringLiteral("Sans nom")};
  EXPECT_EQ(DocumentTitle(doc), QStringLiteral("Sans nom 3"));
  // untitledNo is still 3 here, so this shows that a file name takes precedence over the number.
  doc.fileName = QStringLiteral("/pictures/a b.png");
  EXPECT_EQ(DocumentTitle(doc), doc.fileName);
}

TEST_F(DocumentTest, CopyImageAttributesCopiesOnlyTheRecordedAttributes) {
  UDBuffer source, target;
  source.Alloc(Pair<int>(2, 2));
  // The source's attributes are set to values a fresh document does not have, so the checks below
  // can tell a copied field from one left alone.
  source.neverSaved = true;
  source.changeCount = 7;
  source.blankStart = true;
  source.fileName = QStringLiteral("/a.bmp");
  source.imageIndex = 4;
  source.untitledNo = 9;
  source.saveParams.quality = 80;
  source.palette = std::make_unique<Palette768>();
  source.outline = std::make_unique<ChainCode>(ChainCode{1, 2, 3});
  source.selLeft = 1, source.selTop = 2, source.selRight = 3, source.selBottom = 4;

  target.Alloc(Pair<int>(5, 5));
  // Kept to show that copying attributes neither reallocates nor replaces the target's pixels.
  uint32_t* pixels = target.pixels;
  CopyImageAttributes(target, source);
  EXPECT_TRUE(target.neverSaved);
  EXPECT_EQ(target.changeCount, 7);
  EXPECT_EQ(target.fileName, source.fileName);
  EXPECT_EQ(target.imageIndex, 4);
  EXPECT_EQ(Rect(target.selLeft, target.selTop, target.selRight, target.selBottom),
            Rect(1, 2, 3, 4));
  // From here on the target must still have its own values, such as quality 0 and not the source's
  // 80.
  EXPECT_FALSE(target.blankStart);
  EXPECT_EQ(target.untitledNo, 0);
  EXPECT_EQ(target.saveParams.quality, 0);
  EXPECT_EQ(target.saveParams.bitsPerPixel, 24);
  EXPECT_EQ(target.palette, nullptr);
  EXPECT_EQ(target.outline, nullptr);
  EXPECT_EQ(target.pixels, pixels);
  EXPECT_EQ(target.Width(), 5);
}

TEST_F(DocumentTest, DestructorDeletesUndoFilesAndLowersTotalsExactly) {
  UDBuffer other;  // another open document whose entries stay counted
  AddEntry(UndoOf(Undo(), other), Rect(0, 0, 99, 99), {});
  AddEntry(RedoOf(Undo(), other), Rect(0, 0, 9, 9), File("kept"));
  // Taken after the other document's entries are counted, so returning to it means that doc's
  // share, and nothing more, was subtracted.
  const Totals before = Totals::Now(Undo());
  {
    // The inner scope ends this document while the store and the other document live on, so the
    // effect of its destructor can be measured.
    UDBuffer doc;
    // 16 x 17 pixels of 4 bytes are 1088 bytes, which round up to 2 KB.
    AddEntry(UndoOf(Undo(), doc), Rect(0, 0, 15, 16), File("u1"));     // 2 KB on disk
    // 1000 x 500 pixels are 2,000,000 bytes or 1953.125 KB, rounded up to 1954. Rounding the sum
    // of both entries instead would give 1955, not the 1956 expected below.
    AddEntry(UndoOf(Undo(), doc), Rect(3, 3, 1002, 502), File("u2"));  // 1954 KB on disk
    AddEntry(RedoOf(Undo(), doc), Rect(0, 0, 15, 15), {});             // 1 KB in memory
    EXPECT_EQ(HistoryOf(doc).undoDiskKB, 2 + 1954);
    EXPECT_EQ(Undo().UndoDiskTotal, before.undoDisk + 1956);
    EXPECT_EQ(Undo().RedoMemTotal, before.redoMem + 1);
    EXPECT_TRUE(QFile::exists(File("u1")) && QFile::exists(File("u2")));
  }
  EXPECT_FALSE(QFile::exists(File("u1")));
  EXPECT_FALSE(QFile::exists(File("u2")));
  EXPECT_TRUE(QFile::exists(File("kept")));
  EXPECT_EQ(Totals::Now(Undo()), before);
}

TEST_F(DocumentTest, EntrySizesRoundUpPerEntry) {
  // The last rectangle is 65525 x 4096 pixels, 1,073,561,600 bytes or exactly 1048400 KB. It does
  // not start at 0, so the size must come from the differences of the edges.
  const struct {
    Rect rect;
    int64_t kb;
  } cases[] = {{Rect(0, 0, 0, 0), 1},
               {Rect(0, 0, 15, 15), 1},
               {Rect(0, 0, 15, 16), 2},
               {Rect(10, 20, 65534, 4115), 1048400}};
  for (const auto& c : cases) {
    // The entry has neither pixels nor a file; its four edges alone give the size.
    UndoEntry entry;
    entry.left = c.rect.left, entry.top = c.rect.top, entry.right = c.rect.right,
    entry.bottom = c.rect.bottom;
    EXPECT_EQ(entry.SizeKB(), c.kb);
  }
}

// A preloaded 6 x 4 image with a palette, an outline and one undo step on disk.
void Preload(WorkingDocuments& working, UndoStore& undo, const QString& undoFile, int result) {
  working.PreloadImage.Alloc(Pair<int>(6, 4));
  Fill(working.PreloadImage, 1);
  working.PreloadImage.fileName = QStringLiteral("/pictures/p.gif");
  working.PreloadImage.changeCount = 0;
  working.PreloadImage.imageIndex = 2;
  working.PreloadImage.saveParams.bitsPerPixel = 8;
  working.PreloadImage.palette = std::make_unique<Palette768>();
  working.PreloadImage.outline = std::make_unique<ChainCode>(ChainCode{9});
  // The rectangle covers the whole 6 x 4 image: 96 bytes, counted as 1 KB on disk. The tests below
  // expect the disk total to move by this amount.
  AddEntry(UndoOf(undo, working.PreloadImage), Rect(0, 0, 5, 3), undoFile);
  working.PreloadExtra = GFXtra32{3, 4, 0x112233, 0x445566};
  working.PreloadValid = true;
  // Result 0 is adopted without a question, while 1 brings up the Yes/No box.
  working.PreloadResult = result;
  working.PreviewImage.Alloc(Pair<int>(3, 2));
}

TEST_F(DocumentTest, AdoptingACompletePreloadAsksNothingAndReleasesTheOldDocument) {
  // If a box did appear, the answer No would refuse the adoption, so the test would fail on the
  // result as well as on the list of shown boxes.
  MessageBoxResponder responder(QMessageBox::No);
  Preload(Working(program_), Undo(), File("preload"), 0);
  // Compared after the adoption to show that the target takes over the pixel block itself and not
  // a copy.
  const uint32_t* preloadPixels = Working(program_).PreloadImage.pixels;

  UDBuffer target;
  target.Alloc(Pair<int>(1, 1));
  target.palette = std::make_unique<Palette768>();
  target.outline = std::make_unique<ChainCode>(ChainCode{1});
  AddEntry(UndoOf(Undo(), target), Rect(0, 0, 0, 0), File("old"));
  // Counts 1 KB for the preload's step and 1 KB for the target's old one. Adoption must drop the
  // old one and keep the other counted under its new owner, so the total falls by 1.
  const Totals before = Totals::Now(Undo());

  GFXtra32 extra;
  EXPECT_TRUE(AdoptPreloadedImage(Working(program_), target, &extra));
  EXPECT_TRUE(responder.shown().empty());
  EXPECT_EQ(target.pixels, preloadPixels);
  EXPECT_EQ(target.Width(), 6);
  EXPECT_EQ(target.fileName, QStringLiteral("/pictures/p.gif"));
  EXPECT_EQ(target.imageIndex, 2);
  EXPECT_EQ(target.saveParams.bitsPerPixel, 8);
  EXPECT_NE(target.palette, nullptr);
  EXPECT_EQ(*target.outline, ChainCode{9});
  // Fatal, because the next check dereferences the entry.
  ASSERT_NE(HistoryOf(target).undoList, nullptr);
  EXPECT_EQ(HistoryOf(target).undoList->tempName, File("preload"));
  EXPECT_EQ(extra.x, 3);
  EXPECT_EQ(extra.secondColour, 0x445566u);
  // The target's own history went with its old image.
  EXPECT_FALSE(QFile::exists(File("old")));
  EXPECT_EQ(Undo().UndoDiskTotal, before.undoDisk - 1);
  EXPECT_TRUE(QFile::exists(File("preload")));

  // The preload slot must be left like a fresh document, with no history, so that the moved undo
  // step has a single owner.
  EXPECT_TRUE(Working(program_).PreloadImage.Empty());
  EXPECT_EQ(HistoryOf(Working(program_).PreloadImage).undoList, nullptr);
  EXPECT_EQ(Working(program_).PreloadImage.palette, nullptr);
  EXPECT_EQ(Working(program_).PreloadImage.saveParams.bitsPerPixel, 24);
  EXPECT_TRUE(Working(program_).PreloadImage.fileName.isEmpty());
  EXPECT_TRUE(Working(program_).PreviewImage.Empty());
  EXPECT_FALSE(Working(program_).PreloadValid);
}

TEST_F(DocumentTest, APartialPreloadIsAdoptedOnlyOnYes) {
  // Both passes use the same program and the same undo file name, so the No pass must leave the
  // slot empty for the Yes pass to fill again.
  for (const bool yes : {false, true}) {
    MessageBoxResponder responder(yes ? QMessageBox::Yes : QMessageBox::No);
    Preload(Working(program_), Undo(), File("preload"), 1);
    UDBuffer target;
    target.Alloc(Pair<int>(2, 3));
    Fill(target, 5);
    target.fileName = QStringLiteral("/old.bmp");
    target.changeCount = 4;
    const uint32_t* oldPixels = target.pixels;
    // Already includes the preload's 1 KB: it stays when the step moves to the target and goes
    // when the preload is discarded.
    const int64_t diskBefore = Undo().UndoDiskTotal;

    // The sevens differ from the preload's values, so a refusal that still wrote to extra would
    // show.
    GFXtra32 extra{7, 7, 7, 7};
    EXPECT_EQ(AdoptPreloadedImage(Working(program_), target, &extra), yes);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(responder.shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    if (yes) {
      EXPECT_EQ(target.Width(), 6);
      EXPECT_EQ(extra.x, 3);
      EXPECT_EQ(Undo().UndoDiskTotal, diskBefore);
    } else {
      EXPECT_EQ(target.pixels, oldPixels);
      EXPECT_EQ(target.Width(), 2);
      EXPECT_EQ(target.fileName, QStringLiteral("/old.bmp"));
      EXPECT_EQ(target.changeCount, 4);
      EXPECT_EQ(extra.x, 7);
      EXPECT_FALSE(QFile::exists(File("preload")));  // the discarded preload's history
      EXPECT_EQ(Undo().UndoDiskTotal, diskBefore - 1);
    }
    EXPECT_TRUE(Working(program_).PreloadImage.Empty());
    EXPECT_TRUE(Working(program_).PreviewImage.Empty());
    EXPECT_FALSE(Working(program_).PreloadValid);
  }
}

TEST_F(DocumentTest, AProgramReleasesItsPreloadAndItsUndoStepsWhenItEnds) {
  {
    // A second program beside the fixture's. Its undo file lies in the fixture's folder, which
    // outlives it, so the file can vanish only through the program's own end. Nothing adopts the
    // preload.
    Program program;
    InstallUndoHistory(program);
    Preload(Working(program), *program.undo, File("ended"), 3);
    ASSERT_TRUE(QFile::exists(File("ended")));
  }
  EXPECT_FALSE(QFile::exists(File("ended")));
}

TEST(Thumbnail, SizesAndPixelsEqualADirectScale) {
  Buffer source;
  source.Alloc(Pair<int>(400, 100));
  Fill(source, 2);
  // Without crop the whole 400 x 100 source fits the 120 x 90 box by its width: 100 * 120 / 400
  // gives 30 rows. With crop the box is filled, so a 4:3 part is cut out: 100 rows need 133
  // columns, centred from (400 - 133) / 2 = 133 to 265.
  const struct {
    bool crop;
    Pair<int> size;
    Rect part;  // the part of the source that fills the thumbnail
  } cases[] = {{false, {120, 30}, Rect(0, 0, 399, 99)}, {true, {120, 90}, Rect(133, 0, 265, 99)}};
  for (const auto& c : cases)
    for (const bool smooth : {false, true}) {
      Buffer thumb;
      ASSERT_EQ(ScaleToThumbnail(thumb, source, 120, 90, smooth, c.crop), 0);
      EXPECT_EQ(Pair<int>(thumb.Width(), thumb.Height()), c.size);
      // The reference cuts the part out first and then scales it to the full size, so a wrong
      // offset or scaling mode in the thumbnail shows in the pixels.
      Buffer part(source, c.part, false), expected;
      expected.Alloc(c.size);
      expected.Scale(part, Pair<int>(0, 0), c.size, 0xFFFFFFFF, smooth ? 1 : 0);
      EXPECT_TRUE(SamePixels(thumb, expected)) << "crop " << c.crop << " smooth " << smooth;
    }
}

TEST(Thumbnail, DegenerateSourcesAndBoxes) {
  Buffer empty, thumb;
  EXPECT_EQ(ScaleToThumbnail(thumb, empty, 120, 90, true, false), 1);
  EXPECT_EQ(ScaleToThumbnail(thumb, empty, 120, 90, true, true), 1);

  Buffer line;
  line.Alloc(Pair<int>(1000, 1));
  Fill(line, 3);
  // At 120 columns the 1000 x 1 line would be 0.12 rows high, which is raised to 1. A box side of
  // zero or less gives result 1, and the size is then not compared.
  const struct {
    bool crop;
    int width, height;
    int result;
    Pair<int> size;
  } cases[] = {{false, 120, 90, 0, {120, 1}},  // a sliver keeps one pixel row
               {true, 120, 90, 0, {120, 90}},
               {false, 0, 90, 1, {}},
               {true, 120, -4, 1, {}}};
  for (const auto& c : cases) {
    Buffer out;
    EXPECT_EQ(ScaleToThumbnail(out, line, c.width, c.height, false, c.crop), c.result);
    if (c.result == 0) {
      EXPECT_EQ(Pair<int>(out.Width(), out.Height()), c.size);
    }
  }
  // The same limit in the other direction: 90 rows leave 0.09 columns, raised to 1.
  Buffer tall;
  tall.Alloc(Pair<int>(1, 1000));
  Fill(tall, 4);
  Buffer out;
  EXPECT_EQ(ScaleToThumbnail(out, tall, 120, 90, true, false), 0);
  EXPECT_EQ(Pair<int>(out.Width(), out.Height()), Pair<int>(1, 90));
}

// A 40 x 30 picture written as BMP by netpbm, the same picture as a buffer.
Buffer WriteBmp(const std::string& path) {
  Buffer picture;
  picture.Alloc(Pair<int>(40, 30));
  Fill(picture, 6);
  // Binary PPM: the size, the maximum sample value, then three raw bytes per pixel, rows from the
  // top.
  std::string ppm = "P6\n40 30\n255\n";
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t p = picture.At(x, y);
      // Red comes first, from bits 16 to 23: 0x112233 is written as the bytes 11, 22, 33.
      ppm += {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF)};
    }
  const std::string ppmPath = path + ".ppm";
  FILE* f = std::fopen(ppmPath.c_str(), "wb");
  std::fwrite(ppm.data(), 1, ppm.size(), f);
  // Closing flushes the data, which must be in the file before the command below reads it.
  std::fclose(f);
  // Needs ppmtobmp on the search path. Its messages are dropped, so a failure shows as a nonzero
  // exit status.
  EXPECT_EQ(
      std::system(("ppmtobmp -bpp 24 '" + ppmPath + "' > '" + path + "' 2>/dev/null").c_str()), 0);
  return picture;
}

TEST_F(DocumentTest, LoadThumbnailOfGoodDamagedStoppedAndMissingFiles) {
  const std::string good = File("good.bmp").toStdString();
  Buffer picture = WriteBmp(good);
  Buffer thumb, expected;
  ASSERT_EQ(LoadThumbnail(thumb, QString::fromStdString(good), 20, 20, true, false, 0), 0);
  // Scaling the picture from memory gives the reference, so loading must reproduce every pixel
  // exactly. The 40 x 30 picture becomes 20 x 15.
  ASSERT_EQ(ScaleToThumbnail(expected, picture, 20, 20, true, false), 0);
  EXPECT_TRUE(SamePixels(thumb, expected));

  QFile::copy(QString::fromStdString(good), File("short.bmp"));
  QFile cut(File("short.bmp"));
  // Half the length keeps the header but loses part of the pixel rows, so the file is recognised
  // and then ends too early.
  ASSERT_TRUE(cut.resize(cut.size() / 2));
  Buffer out;
  EXPECT_EQ(LoadThumbnail(out, File("short.bmp"), 20, 20, true, false, 0), 1);
  EXPECT_EQ(LoadThumbnail(out, File("missing.bmp"), 20, 20, true, false, 0), 1);
  QFile junk(File("junk.bmp"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("this is no image");
  // Closed before loading, so the buffered text is really in the file.
  junk.close();
  EXPECT_EQ(LoadThumbnail(out, File("junk.bmp"), 20, 20, true, false, 0), 1);

  // A stopped load gives the thumbnail of the part it read, at the whole image's size.
  GFXFile::SetProgFunc(
      nullptr, [](int) { return false; }, nullptr);
  Buffer stopped;
  EXPECT_EQ(LoadThumbnail(stopped, QString::fromStdString(good), 20, 20, true, false, 0), 0);
  // The callback is static and would stop loads in later tests too. The check above is not fatal,
  // so this line is reached even when it fails.
  GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  // Just the sizes are compared, since the stopped load need not have read all the pixels.
  EXPECT_EQ(stopped.Width(), thumb.Width());
  EXPECT_EQ(stopped.Height(), thumb.Height());
}

}  // namespace
