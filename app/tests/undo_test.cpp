// The undo engine: entry sizes, undo and redo round trips in memory and on disk, the undo
// file layout, cropping, budgets shared between documents, moving the undo folder, file
// names and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "document/selection.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/qt_app.h"
#include "undo/undocmds.h"
#include "undo/undofile.h"
#include "undo/undofrm.h"
#include "undo/undolist.h"
#include "window/imagewindow.h"

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// Selected bits come and go with the pixels; the tracer's scratch mark is never set
// outside a trace.
uint32_t PixelAt(int x, int y, uint32_t seed) {
  return (seed * 2654435761u + x * 977u + y * 131071u) & 0x07FFFFFF & ~kScratchFlag;
}

void Paint(UDBuffer& doc, int w, int h, uint32_t seed) {
  if (doc.Width() != w || doc.Height() != h) doc.Alloc(Pair<int>(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) doc.At(x, y) = PixelAt(x, y, seed);
}

std::vector<uint32_t> Pixels(const Buffer& b) {
  std::vector<uint32_t> out;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) out.push_back(b.At(x, y));
  return out;
}

int64_t Sum(const UDBuffer& doc, bool redo, bool disk) {
  int64_t kb = 0;
  for (const UndoEntry* e = redo ? HistoryOf(doc).redoList : HistoryOf(doc).undoList; e != nullptr;
       e = e->next)
    if ((e->onDisk != 0) == disk) kb += e->SizeKB();
  return kb;
}

// Every counter equals the sum of its list's entries, and the totals the sum over docs.
void ExpectCounted(const UndoStore& undo, std::initializer_list<const UDBuffer*> docs) {
  int64_t totals[4] = {};
  for (const UDBuffer* d : docs) {
    const int64_t sums[4] = {Sum(*d, false, false), Sum(*d, false, true), Sum(*d, true, false),
                             Sum(*d, true, true)};
    EXPECT_EQ(HistoryOf(*d).undoMemKB, sums[0]);
    EXPECT_EQ(HistoryOf(*d).undoDiskKB, sums[1]);
    EXPECT_EQ(HistoryOf(*d).redoMemKB, sums[2]);
    EXPECT_EQ(HistoryOf(*d).redoDiskKB, sums[3]);
    for (int i = 0; i < 4; ++i) totals[i] += sums[i];
  }
  EXPECT_EQ(undo.UndoMemTotal, totals[0]);
  EXPECT_EQ(undo.UndoDiskTotal, totals[1]);
  EXPECT_EQ(undo.RedoMemTotal, totals[2]);
  EXPECT_EQ(undo.RedoDiskTotal, totals[3]);
}

int Count(const UndoEntry* e) {
  int n = 0;
  for (; e != nullptr; e = e->next) ++n;
  return n;
}

class UndoTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    TestApp();
    program_.settings.UndoDir = dir.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    program_.settings.UndoDisk = int64_t{1} << 30;
    InstallUndoHistory(program_);
  }
  void TearDown() override {
    windows.clear();
    EXPECT_EQ(
        Undo().UndoMemTotal + Undo().UndoDiskTotal + Undo().RedoMemTotal + Undo().RedoDiskTotal, 0);
  }
  UndoStore& Undo() const { return *program_.undo; }
  // Files the run keeps in its private undo folder.
  QStringList UndoFiles() const {
    const QString folder = Undo().folders.Current();
    return QDir(folder).entryList(QDir::Files);
  }
  // Windows owned by the test, so that budgets see other documents; closing must not delete them.
  DocWindow& Window() {
    DocWindow& window = *windows.emplace_back(std::make_unique<DocWindow>(program_.workspace));
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    return window;
  }

  QTemporaryDir dir;
  std::vector<std::unique_ptr<DocWindow>> windows;
};

TEST_F(UndoTest, SizeIsTheRectanglesBytesRoundedUpToKB) {
  const struct {
    int w, h;
    int64_t kb;
  } cases[] = {{1, 1, 1}, {16, 16, 1}, {16, 17, 2}, {256, 256, 256}, {0, 5, 0}};
  for (const auto& c : cases) {
    UndoEntry e;
    e.right = c.w - 1;
    e.bottom = c.h - 1;
    EXPECT_EQ(e.SizeKB(), c.kb) << c.w << "x" << c.h;
  }
}

// Undo and redo of a rectangle and of the whole image, with the entries in memory and on
// disk: pixels, attributes, the opposite list and the counters.
TEST_F(UndoTest, UndoAndRedoRoundTrip) {
  for (const bool onDisk : {false, true}) {
    for (const bool whole : {false, true}) {
      SCOPED_TRACE(testing::Message() << "disk " << onDisk << " whole " << whole);
      program_.settings.UndoMem = onDisk ? 0 : int64_t{1} << 30;
      UDBuffer doc;
      Paint(doc, 40, 30, 1);
      doc.fileName = "a.png";
      doc.changeCount = 3;
      const std::vector<uint32_t> before = Pixels(doc);
      ASSERT_TRUE(whole ? PushUndo(Undo(), doc, "Eff", nullptr, -1, 0, 0, 0)
                        : PushUndo(Undo(), doc, "Eff", nullptr, 5, 4, 20, 9));
      EXPECT_EQ(HistoryOf(doc).undoList->onDisk, onDisk ? 1 : 0);
      EXPECT_EQ(UndoFiles().size(), onDisk ? 1 : 0);
      ExpectCounted(Undo(), {&doc});
      if (whole)
        Paint(doc, 50, 20, 2);  // the command also changed the size
      else
        for (int y = 4; y <= 9; ++y)
          for (int x = 5; x <= 20; ++x) doc.At(x, y) = PixelAt(x, y, 2);
      doc.changeCount = 4;
      const std::vector<uint32_t> after = Pixels(doc);

      UndoStep(doc, true);
      EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
      ASSERT_NE(HistoryOf(doc).redoList, nullptr);
      EXPECT_EQ(HistoryOf(doc).redoList->actionKey, "Eff");
      EXPECT_EQ(doc.Width(), 40);
      EXPECT_EQ(Pixels(doc), before);
      EXPECT_EQ(doc.changeCount, 3);
      ExpectCounted(Undo(), {&doc});

      RedoStep(doc);
      EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
      ASSERT_NE(HistoryOf(doc).undoList, nullptr);
      EXPECT_EQ(doc.Width(), whole ? 50 : 40);
      EXPECT_EQ(Pixels(doc), after);
      EXPECT_EQ(doc.changeCount, 4);
      ExpectCounted(Undo(), {&doc});
    }
  }
  EXPECT_TRUE(UndoFiles().isEmpty());
}

// After every undo and redo the outline is the one the selected pixels give: undoing
// Deselect brings the 3 x 3 selection and its outline back (and a second Deselect removes
// them again); undoing the step that made a selection leaves neither pixels nor outline.
TEST_F(UndoTest, UndoAndRedoRebuildTheSelectionOutline) {
  auto le32 = [](int32_t v) {
    ChainCode bytes;
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
    return bytes;
  };
  // The 3 x 3 square at (4, 4): its corner, runs of 3 right, down, left, up, the end.
  ChainCode square = le32(4);
  for (const ChainCode& part : {le32(4), ChainCode{0x22, 0x42, 0x62, 0x02, 0x10}, le32(-1)})
    square.insert(square.end(), part.begin(), part.end());
  UDBuffer doc;
  doc.Alloc(Pair<int>(20, 20));
  doc.Box(doc.Bounds(), 0x336699);
  auto selected = [&doc] {
    int n = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) n += (doc.At(x, y) & kSelectedFlag) != 0;
    return n;
  };
  auto selectSquare = [&doc, this] {
    for (int y = 4; y <= 6; ++y)
      for (int x = 4; x <= 6; ++x) doc.At(x, y) |= kSelectedFlag;
    ComputeSelectionBounds(doc);
    TraceSelectionOutline(program_.units, doc, false);
    ZoomSelectionOutline(program_.units, doc);
  };
  auto expectSelection = [&](bool present, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(selected(), present ? 9 : 0);
    ASSERT_EQ(doc.outline != nullptr, present);
    EXPECT_EQ(doc.zoomOutline != nullptr, present);
    if (present) {
      EXPECT_EQ(*doc.outline, square);
      EXPECT_EQ(*doc.zoomOutline, square);  // no zoom host: 1:1
      EXPECT_EQ(Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom), Rect(4, 4, 6, 6));
    } else {
      EXPECT_EQ(Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom),
                Rect(kNoSelectionLow, kNoSelectionLow, kNoSelectionHigh, kNoSelectionHigh));
    }
  };

  selectSquare();
  Deselect(program_.units, doc, true);
  expectSelection(false, "deselected");
  UndoStep(doc, true);
  expectSelection(true, "deselect undone");
  Deselect(program_.units, doc, true);
  expectSelection(false, "deselected again");
  UndoStep(doc, true);
  RedoStep(doc);
  expectSelection(false, "deselect redone");

  ASSERT_TRUE(PushUndo(Undo(), doc, "Paste", nullptr, -1, 0, 0, 0));
  selectSquare();
  UndoStep(doc, true);
  expectSelection(false, "selection undone");
  RedoStep(doc);
  expectSelection(true, "selection redone");
  program_.units.Clear();
}

TEST_F(UndoTest, UndoWithoutRedoLeavesNoRedoStep) {
  UDBuffer doc;
  Paint(doc, 8, 8, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "Eff", nullptr, -1, 0, 0, 0));
  Paint(doc, 8, 8, 2);
  UndoStep(doc, false);
  EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
  Paint(doc, 8, 8, 3);
  std::vector<uint32_t> ref = Pixels(doc);
  UndoStep(doc, true);  // nothing to undo
  EXPECT_EQ(Pixels(doc), ref);
}

// The effect tool records its before-copy into the current document's list.
TEST_F(UndoTest, ListOwnerReceivesTheStepOfAnotherImage) {
  UDBuffer doc, copy;
  Paint(doc, 10, 10, 1);
  Paint(copy, 10, 10, 7);
  ASSERT_TRUE(PushUndo(Undo(), copy, "Eff", &doc, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(copy).undoList, nullptr);
  ASSERT_NE(HistoryOf(doc).undoList, nullptr);
  UndoStep(doc, false);
  EXPECT_EQ(Pixels(doc), Pixels(copy));
}

TEST_F(UndoTest, RectangleIsClippedToTheImage) {
  UDBuffer doc;
  Paint(doc, 10, 10, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "Sel", nullptr, -5, 3, 40, 40));
  const UndoEntry& e = *HistoryOf(doc).undoList;
  EXPECT_EQ(Rect(e.left, e.top, e.right, e.bottom), Rect(0, 3, 9, 9));
  // Entirely outside: an entry of no pixels that restores the attributes only.
  doc.changeCount = 5;
  ASSERT_TRUE(PushUndo(Undo(), doc, "Sel", nullptr, 20, 20, 30, 30));
  EXPECT_EQ(HistoryOf(doc).undoList->SizeKB(), 0);
  doc.changeCount = 6;
  UndoStep(doc, true);
  EXPECT_EQ(doc.changeCount, 5);
  ExpectCounted(Undo(), {&doc});
}

// The file holds the 296-byte header and the rows, written here independently.
TEST_F(UndoTest, UndoFileLayout) {
  program_.settings.UndoMem = 0;
  UDBuffer doc;
  Paint(doc, 9, 7, 4);
  doc.neverSaved = true;
  doc.changeCount = 0x01020304;
  doc.fileName = "/pictures/x.gif";
  doc.imageIndex = 2;
  doc.selLeft = 1, doc.selRight = 5, doc.selTop = 2, doc.selBottom = 6;
  ASSERT_TRUE(PushUndo(Undo(), doc, "Eff", nullptr, 2, 1, 6, 3));
  QFile file(HistoryOf(doc).undoList->tempName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  QByteArray expected(296, '\0');
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) expected[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, 5), put(4, 3), put(8, 1), put(12, 0x01020304);
  std::memcpy(expected.data() + 16, "/pictures/x.gif", 15);
  put(276, 2), put(280, 1), put(284, 5), put(288, 2), put(292, 6);
  for (int y = 1; y <= 3; ++y)
    for (int x = 2; x <= 6; ++x) {
      expected.append(4, '\0');
      put(expected.size() - 4, PixelAt(x, y, 4));
    }
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(
      QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
  struct stat folder {};
  ASSERT_EQ(stat(QFile::encodeName(Undo().folders.Current()).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(UndoTest, CropKeepsOnlyTheChangedRectangle) {
  for (const bool onDisk : {false, true}) {
    SCOPED_TRACE(onDisk ? "disk" : "memory");
    program_.settings.UndoMem = onDisk ? 0 : int64_t{1} << 30;
    UDBuffer doc;
    Paint(doc, 64, 64, 1);
    ASSERT_TRUE(PushUndo(Undo(), doc, "Eff", nullptr, -1, 0, 0, 0));
    EXPECT_EQ(HistoryOf(doc).undoList->SizeKB(), 16);
    CropTopUndo(doc, 10, 20, 200, 27);  // clipped to x 10..63
    const UndoEntry& e = *HistoryOf(doc).undoList;
    EXPECT_EQ(Rect(e.left, e.top, e.right, e.bottom), Rect(10, 20, 63, 27));
    EXPECT_EQ(e.wholeImage, 0);
    EXPECT_EQ(e.SizeKB(), 2);
    ExpectCounted(Undo(), {&doc});
    Paint(doc, 64, 64, 2);
    UndoStep(doc, true);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool kept = x >= 10 && y >= 20 && y <= 27;
        ASSERT_EQ(doc.At(x, y), PixelAt(x, y, kept ? 1 : 2)) << x << "," << y;
      }
    ExpectCounted(Undo(), {&doc});
    doc = UDBuffer();
  }
  EXPECT_TRUE(UndoFiles().isEmpty());
}

TEST_F(UndoTest, CropOnDiskThatCannotWriteKeepsTheEntry) {
  program_.settings.UndoMem = 0;
  UDBuffer doc;
  Paint(doc, 32, 32, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "Eff", nullptr, -1, 0, 0, 0));
  const QString file = HistoryOf(doc).undoList->tempName;
  program_.settings.UndoDir = dir.path() + "/missing/";
  CropTopUndo(doc, 1, 1, 2, 2);
  EXPECT_EQ(HistoryOf(doc).undoList->tempName, file);
  EXPECT_TRUE(QFile::exists(file));
  EXPECT_EQ(Rect(HistoryOf(doc).undoList->left, HistoryOf(doc).undoList->top,
                 HistoryOf(doc).undoList->right, HistoryOf(doc).undoList->bottom),
            Rect(0, 0, 31, 31));
  EXPECT_EQ(HistoryOf(doc).undoList->wholeImage, 0);
  ExpectCounted(Undo(), {&doc});
}

TEST_F(UndoTest, PushDiscardsRedoStepsEvenWhenItFails) {
  MessageBoxResponder responder;
  UDBuffer doc;
  Paint(doc, 16, 16, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "A", nullptr, -1, 0, 0, 0));
  ASSERT_TRUE(PushUndo(Undo(), doc, "B", nullptr, -1, 0, 0, 0));
  UndoStep(doc, true);
  UndoStep(doc, true);
  EXPECT_EQ(Count(HistoryOf(doc).redoList), 2);
  // No memory budget and a folder that does not exist: nowhere to store the step.
  program_.settings.UndoMem = 0;
  program_.settings.UndoDir = dir.path() + "/missing/";
  EXPECT_FALSE(PushUndo(Undo(), doc, "C", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, "NoMem");  // no language loaded: the key itself
  EXPECT_EQ(responder.shown()[0].icon, QMessageBox::Warning);
  ExpectCounted(Undo(), {&doc});
}

// New steps of the edited document push the other documents' oldest steps to disk first;
// the edited document keeps its newest step in memory.
TEST_F(UndoTest, MemoryBudgetSpillsOtherDocumentsFirst) {
  DocWindow& other = Window();
  DocWindow& edited = Window();
  Paint(other.doc, 64, 64, 1);  // 16 KB a step
  Paint(edited.doc, 64, 64, 2);
  program_.settings.UndoMem = 48;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PushUndo(Undo(), other.doc, "O", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(other.doc).undoMemKB, 48);
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(edited.doc).undoMemKB, 16);
  EXPECT_EQ(HistoryOf(other.doc).undoMemKB, 32);
  EXPECT_EQ(HistoryOf(other.doc).undoDiskKB, 16);
  EXPECT_EQ(HistoryOf(other.doc).undoList->next->next->onDisk, 1);  // the oldest went first
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(other.doc).undoMemKB, 0);
  EXPECT_EQ(HistoryOf(edited.doc).undoMemKB, 48);
  // Now only the edited document's own older steps can give way.
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(edited.doc).undoMemKB, 48);
  EXPECT_EQ(HistoryOf(edited.doc).undoList->onDisk, 0);
  EXPECT_EQ(Sum(edited.doc, false, true), 16);
  ExpectCounted(Undo(), {&other.doc, &edited.doc});
  EXPECT_EQ(UndoFiles().size(), 4);
}

// Without memory budget every step goes to disk; the disk budget deletes the oldest files,
// other documents' first, and the edited document's newest step survives.
TEST_F(UndoTest, DiskBudgetDropsOldestFilesOtherDocumentsFirst) {
  DocWindow& other = Window();
  DocWindow& edited = Window();
  Paint(other.doc, 64, 64, 1);
  Paint(edited.doc, 64, 64, 2);
  program_.settings.UndoMem = 0;
  program_.settings.UndoDisk = 32;
  ASSERT_TRUE(PushUndo(Undo(), other.doc, "O", nullptr, -1, 0, 0, 0));
  ASSERT_TRUE(PushUndo(Undo(), other.doc, "O", nullptr, -1, 0, 0, 0));
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(Count(HistoryOf(other.doc).undoList), 1);
  EXPECT_EQ(Count(HistoryOf(edited.doc).undoList), 1);
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(HistoryOf(other.doc).undoList, nullptr);
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(Count(HistoryOf(edited.doc).undoList), 2);
  // With the budget unreachable the step still goes to disk, over the budget.
  program_.settings.UndoDisk = 0;
  ASSERT_TRUE(PushUndo(Undo(), edited.doc, "E", nullptr, -1, 0, 0, 0));
  EXPECT_EQ(Count(HistoryOf(edited.doc).undoList), 2);
  EXPECT_EQ(HistoryOf(edited.doc).undoList->onDisk, 1);
  ExpectCounted(Undo(), {&other.doc, &edited.doc});
  EXPECT_EQ(UndoFiles().size(), 2);
  // Closing the document deletes its files and frees its share.
  windows.clear();
  EXPECT_EQ(Undo().UndoDiskTotal, 0);
  EXPECT_TRUE(UndoFiles().isEmpty());
}

TEST_F(UndoTest, MovingTheUndoFolder) {
  program_.settings.UndoMem = 0;
  UDBuffer doc;
  Paint(doc, 20, 20, 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PushUndo(Undo(), doc, "E", nullptr, -1, 0, 0, 0));
  UndoStep(doc, true);
  QTemporaryDir second;
  program_.settings.UndoDir = second.path() + "/";
  MoveUndoFiles(Undo(), doc);
  for (const UndoEntry* list : {HistoryOf(doc).undoList, HistoryOf(doc).redoList})
    for (const UndoEntry* e = list; e != nullptr; e = e->next) {
      EXPECT_TRUE(e->tempName.startsWith(second.path() + "/"));
      EXPECT_TRUE(QFile::exists(e->tempName));
    }
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  Paint(doc, 20, 20, 9);
  UndoStep(doc, true);
  EXPECT_EQ(doc.At(3, 3), PixelAt(3, 3, 1));
  // A folder that cannot take the files: the unreachable steps are dropped.
  program_.settings.UndoDir = dir.path() + "/missing/";
  MoveUndoFiles(Undo(), doc);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  EXPECT_EQ(HistoryOf(doc).redoList, nullptr);
  ExpectCounted(Undo(), {&doc});
}

TEST_F(UndoTest, FileNamesAreTakenExclusivelyAndStayShort) {
  const QString folder = Undo().folders.Current();
  ASSERT_FALSE(folder.isEmpty());
  const QString first = Undo().folders.MakeFileName();
  const QString name = QFileInfo(first).fileName();
  EXPECT_TRUE(name.startsWith("WQ"));
  EXPECT_LE(name.size(), kUndoNameLimit);
  // Collisions append capital letters up to 20 characters, then replace one.
  const struct { QString base; } cases[] = {{"WQ123"}, {"WQ1234567890123456XY"}};
  for (const auto& c : cases) {
    ASSERT_EQ(CreateUniqueFile(folder, c.base), folder + c.base);
    for (int i = 0; i < 30; ++i) {
      const QString taken = QFileInfo(CreateUniqueFile(folder, c.base)).fileName();
      ASSERT_FALSE(taken.isEmpty());
      EXPECT_LE(taken.size(), kUndoNameLimit);
      EXPECT_NE(taken, c.base);
      int changed = 0;
      for (qsizetype k = 0; k < taken.size(); ++k)
        if (k >= c.base.size() || taken[k] != c.base[k]) {
          EXPECT_TRUE(taken[k] >= 'A' && taken[k] <= 'Z') << taken.toStdString();
          EXPECT_GE(k, 1);
          ++changed;
        }
      EXPECT_GE(changed, 1);
    }
  }
  // A link planted under a free name is never written through.
  const QString target = dir.path() + "/target";
  ASSERT_TRUE(QFile::link(target, folder + "WQ9"));
  const QString taken = CreateUniqueFile(folder, "WQ9");
  EXPECT_NE(taken, folder + "WQ9");
  EXPECT_FALSE(QFile::exists(target));
  for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::System))
    QFile::remove(folder + f);
}

// A step that can no longer be put back for lack of memory leaves a blank image in the
// background colour; the step is removed all the same.
TEST_F(UndoTest, FailedRestoreLeavesABlankImage) {
  MessageBoxResponder responder;
  program_.settings.UndoMem = 0;
  program_.settings.BgndCol = 0x00332211;  // swatch order: the pixels are 0x112233
  UDBuffer doc;
  Paint(doc, 30, 30, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "E", nullptr, -1, 0, 0, 0));
  static int failures;
  static const Buffer::BlockAllocator original = Buffer::block_allocator;
  failures = 1;
  Buffer::block_allocator.allocate = [](size_t words) -> uint32_t* {
    if (failures > 0 && words > 900) {
      --failures;
      throw std::bad_alloc();
    }
    return original.allocate(words);
  };
  UndoStep(doc, false);
  Buffer::block_allocator = original;
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
  ASSERT_EQ(doc.Width(), 384);
  ASSERT_EQ(doc.Height(), 288);
  EXPECT_EQ(doc.At(0, 0), 0x112233u);
  EXPECT_EQ(doc.At(383, 287), 0x112233u);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, "NoMem");
  ExpectCounted(Undo(), {&doc});
}

// A file that vanished changes nothing, attributes included.
TEST_F(UndoTest, MissingFileChangesNothing) {
  program_.settings.UndoMem = 0;
  UDBuffer doc;
  Paint(doc, 12, 12, 1);
  ASSERT_TRUE(PushUndo(Undo(), doc, "E", nullptr, -1, 0, 0, 0));
  QFile::remove(HistoryOf(doc).undoList->tempName);
  Paint(doc, 12, 12, 2);
  doc.changeCount = 9;
  UndoStep(doc, false);
  EXPECT_EQ(doc.At(5, 5), PixelAt(5, 5, 2));
  EXPECT_EQ(doc.changeCount, 9);
  EXPECT_EQ(HistoryOf(doc).undoList, nullptr);
}

TEST(UndoListPlacement, StaysInsideTheWorkAreasRightAndBottom) {
  const QRect area(0, 50, 800, 550);  // right 799, bottom 599
  const struct {
    QPoint cursor, at;
  } cases[] = {{{100, 100}, {100, 100}},
               {{790, 100}, {625, 100}},
               {{100, 590}, {100, 491}},
               {{799, 599}, {625, 491}}};
  for (const auto& c : cases) EXPECT_EQ(UndoListPosition(c.cursor, QSize(175, 109), area), c.at);
}

TEST_F(UndoTest, DropDownListsEveryStepAndTakesTheClickedNumber) {
  DocWindow& window = Window();
  program_.workspace.ImageForm = &window;
  program_.workspace.ActiveBuffer = &window.doc;
  Paint(window.doc, 8, 8, 0);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(PushUndo(Undo(), window.doc, QString("Step%1").arg(i), nullptr, -1, 0, 0, 0));
    Paint(window.doc, 8, 8, i);
  }
  auto* form = new TUndoForm(Undo(), window.doc, false,
                             [this](bool redo, int count) { RunUndoSteps(program_, redo, count); });
  EXPECT_EQ(Undo().openList, form);
  const QPointer<TUndoForm> list = form;
  ASSERT_EQ(form->UndoList->count(), 10);
  EXPECT_EQ(form->UndoList->item(0)->text(), "Step10");
  EXPECT_EQ(form->UndoList->item(9)->text(), "Step1");
  EXPECT_EQ(form->height(), 8 * 13 + 10);
  EXPECT_EQ(form->UndoList->height(), 8 * 13 + 2);
  form->show();
  form->UndoListClick(2);  // three steps back
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Undo().openList, nullptr);
  EXPECT_TRUE(list.isNull());
  EXPECT_EQ(Count(HistoryOf(window.doc).undoList), 7);
  EXPECT_EQ(Count(HistoryOf(window.doc).redoList), 3);
  EXPECT_EQ(window.doc.At(1, 1), PixelAt(1, 1, 7));
  program_.workspace.ImageForm = nullptr;
  program_.workspace.ActiveBuffer = nullptr;
}

}  // namespace
