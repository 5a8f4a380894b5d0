// Fast palette files: sizes and colours going to the palette bar, the bytes written, and
// files that are damaged or hostile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "colours/colourops.h"
#include "filecmds/fastpalette.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/watched_fifo.h"

namespace {

// Stands in for the palette bar: its size rule (at least 8, a multiple of 4, at most 256)
// and its cells, which start with colours no file gives.
class PaletteBarFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && files_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    Reset();
    // Rounds up to a multiple of 4, then holds to 8..256: 5 gives 8 / 4 * 4 = 8, and 12 gives 15 /
    // 4 * 4 = 12. The result goes to PaletteCount, where LoadFastPalette reads it when it limits
    // the cells.
    program_.units.Provide<op::SetPaletteSize>([this](int count, bool regenerate) {
      EXPECT_FALSE(regenerate);
      ++resizes_;
      program_.settings.PaletteCount = std::clamp((count + 3) / 4 * 4, 8, 256);
    });
    // The bounds are part of what is tested: a load that wrote past the current size would fail
    // here.
    program_.units.Provide<op::SetPaletteEntry>([this](int index, uint32_t rgb) {
      ASSERT_GE(index, 0);
      ASSERT_LT(index, program_.settings.PaletteCount);
      cells_[static_cast<size_t>(index)] = rgb;
    });
    program_.units.Provide<op::PaletteColors>([this] {
      return std::vector<int32_t>(cells_.begin(), cells_.begin() + program_.settings.PaletteCount);
    });
  }
  // Puts back 8 cells with their own colours, so a case cannot pass on what an earlier one left.
  void Reset() {
    cells_.resize(256);
    for (size_t i = 0; i < cells_.size(); ++i) cells_[i] = Untouched(i);
    program_.settings.PaletteCount = 8;
    resizes_ = 0;
  }
  // The file is flushed and closed when the QFile goes out of scope, before the caller loads it.
  QString Write(const QString& name, const QByteArray& bytes) {
    QFile file(files_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
  }
  QByteArray Read(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // Each cell gets its own colour, 0xA00000 to 0xA000FF, so a colour that lands in the wrong cell
  // or a cell wrongly written shows up.
  uint32_t Untouched(size_t i) const { return 0xA00000 + static_cast<uint32_t>(i); }

  QTemporaryDir config_, files_;
  Program program_;
  std::vector<uint32_t> cells_;
  int resizes_ = 0;
};

TEST_F(PaletteBarFixture, CountSetsTheSizeAndColoursFillTheCellsTheyReach) {
  const struct {
    const char* label;
    QByteArray text;
    int cells;
    std::vector<uint32_t> expected;  // the first cells; the rest keep their colours
  } cases[] = {
      {"12 of 12",
       "12\n010203\n040506\n070809\n0A0B0C\n0D0E0F\n101112\n131415\n161718\n191A1B\n1C1D1E\n1F2021"
       "\n222324\n",
       12,
       {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112, 0x131415, 0x161718, 0x191A1B,
        0x1C1D1E, 0x1F2021, 0x222324}},
      {"5 of 5 gives 8 cells, the last 3 kept",
       "5\r\nFF0000\r\n00FF00\r\n0000FF\r\nFFFFFF\r\n000000\r\n",
       8,
       {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000}},
      {"free format: any white space, lower case, 0x prefix",
       "8 ff0000\t0x00ff00\n\n  0000FF",
       8,
       {0xFF0000, 0x00FF00, 0x0000FF}},
      {"a short file fills what it has", "16\n123456\n", 16, {0x123456}},
      {"numbers past the count reach the cells the size gives",
       "6\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       8,
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    Reset();
    MessageBoxResponder responder;
    ASSERT_TRUE(LoadFastPalette(program_, Write("p.pal", c.text))) << c.label;
    EXPECT_TRUE(responder.shown().empty()) << c.label;
    EXPECT_EQ(program_.settings.PaletteCount, c.cells) << c.label;
    // Checks all 256 cells, past the size too. For 5 colours in 8 cells, cells 0 to 4 must hold
    // the file's and 5 onwards their own.
    for (size_t i = 0; i < 256; ++i)
      EXPECT_EQ(cells_[i], i < c.expected.size() ? c.expected[i] : Untouched(i))
          << c.label << " cell " << i;
  }
}

TEST_F(PaletteBarFixture, SavingWritesTheCountAndSixDigitLinesEndingInCrLf) {
  program_.units.Call<op::SetPaletteSize>(8, false);
  // 000001 and 0000FF need leading zeros in the file, which shows the padding.
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xABCDEF,
                              0x000001, 0x100000, 0xFFFFFF, 0x000000};
  std::copy(std::begin(colours), std::end(colours), cells_.begin());
  const QString path = files_.filePath("saved.pal");
  const std::vector<int32_t> shown = program_.units.Call<op::PaletteColors>();
  ASSERT_TRUE(WriteFastPaletteFile(path, std::vector<uint32_t>(shown.begin(), shown.end())));
  const QByteArray bytes = Read(path);
  EXPECT_EQ(
      bytes,
      "8\r\nFF0000\r\n00FF00\r\n0000FF\r\nABCDEF\r\n000001\r\n100000\r\nFFFFFF\r\n000000\r\n");
  // One line for the count and 8 for the colours.
  EXPECT_EQ(bytes.count("\r\n"), 9);

  // What was written loads back into the same cells.
  std::fill(cells_.begin(), cells_.end(), 0x777777);
  ASSERT_TRUE(LoadFastPalette(program_, path));
  // None of the saved colours is 0x777777, so cells that match were set by the load.
  EXPECT_TRUE(std::equal(std::begin(colours), std::end(colours), cells_.begin()));
}

TEST_F(PaletteBarFixture, AFailedSaveKeepsTheOldFile) {
  const QString path = Write("keep.pal", "8\r\n123456\r\n");
  // QSaveFile writes a new file beside the old one and renames it, so the folder, not the file,
  // must refuse writing to make the save fail.
  QFile::setPermissions(files_.path(), QFile::ReadOwner | QFile::ExeOwner);
  const uint32_t colours[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const bool written = WriteFastPaletteFile(path, colours);
  // Restored before any check can end the test, so that the temporary folder can be removed.
  QFile::setPermissions(files_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Root is not bound by the permission bits, so no failure can be provoked there.
  if (written) GTEST_SKIP() << "the folder stayed writable (running as root)";
  EXPECT_EQ(Read(path), "8\r\n123456\r\n");
}

TEST_F(PaletteBarFixture, HostileFilesAreCappedMaskedOrRefused) {
  QByteArray many = "100000\n";
  std::vector<uint32_t> first256;
  // 300 numbers are written but 256 expected: ReadFastPaletteFile stops there, and 0x101 to 0x12C
  // never reach a cell.
  for (uint32_t i = 1; i <= 300; ++i) {
    many += QByteArray::number(i, 16) + " ";
    if (i <= 256) first256.push_back(i);
  }
  // Where a count is accepted, the size is set even when few colours follow: the count past 64
  // bits becomes 256 with one colour given. FF0000 has no count because F is no decimal digit, and
  // -4 is read but refused as negative.
  const struct {
    const char* label;
    QByteArray text;
    bool loads;
    int cells;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"count far above 256: capped", many, true, 256, first256},
      {"count past 64 bits", "99999999999999999999999\nFF\n", true, 256, {0xFF}},
      {"colours wider than 24 bits are masked",
       "8\nFFFFFFFF\n123456789\n",
       true,
       8,
       {0xFFFFFF, 0x456789}},
      {"a word ends the colours", "8\n111111\nzzz\n222222\n", true, 8, {0x111111}},
      {"digits then garbage: the digits count, the rest ends it",
       "8\n12ZZ\n333333\n",
       true,
       8,
       {0x12}},
      {"no count", "FF0000\n", false, 8, {}},
      {"negative count", "-4\n000000\n", false, 8, {}},
      {"empty", "", false, 8, {}},
      {"binary", QByteArray("\x00\x01\xff\xfe", 4), false, 8, {}},
  };
  for (const auto& c : cases) {
    Reset();
    MessageBoxResponder responder;
    EXPECT_EQ(LoadFastPalette(program_, Write("h.pal", c.text)), c.loads) << c.label;
    EXPECT_EQ(program_.settings.PaletteCount, c.cells) << c.label;
    // An ASSERT, since shown()[0] is read next and needs an entry.
    ASSERT_EQ(responder.shown().size(), c.loads ? 0u : 1u) << c.label;
    if (!c.loads) {
      EXPECT_EQ(responder.shown()[0].text, Translate("ErrOpenPal")) << c.label;
      // A refused file is given up before SetPaletteSize, so the bar is not touched.
      EXPECT_EQ(resizes_, 0) << c.label;
    }
    for (size_t i = 0; i < 256; ++i)
      EXPECT_EQ(cells_[i], i < c.expected.size() ? c.expected[i] : Untouched(i))
          << c.label << " cell " << i;
  }
  MessageBoxResponder responder;
  EXPECT_FALSE(LoadFastPalette(program_, files_.filePath("missing.pal")));
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate("ErrOpenPal"));
}

// The palette file of the settings is read at start, before any window shows: a FIFO, a
// folder or a device in its place is refused at once, without waiting for a writer.
TEST_F(PaletteBarFixture, OnlyRegularFilesAreReadAndNothingWaits) {
  // Opening a FIFO for reading normally blocks until something opens it for writing; ReaderWaited
  // tells afterwards whether that happened.
  WatchedFifo fifo(files_.filePath("fifo.pal"));
  ASSERT_TRUE(fifo.Made());
  ASSERT_TRUE(QDir(files_.path()).mkdir("folder.pal"));
  // /dev/zero never ends, so reading it to its end would not return.
  for (const QString& path :
       {files_.filePath("fifo.pal"), files_.filePath("folder.pal"), QStringLiteral("/dev/zero")}) {
    Reset();
    MessageBoxResponder responder;
    EXPECT_FALSE(LoadFastPalette(program_, path)) << path.toStdString();
    ASSERT_EQ(responder.shown().size(), 1u) << path.toStdString();
    EXPECT_EQ(responder.shown()[0].text, Translate("ErrOpenPal"));
    EXPECT_EQ(resizes_, 0);
  }
  EXPECT_FALSE(fifo.ReaderWaited()) << "the palette file's open waited for a writer";
}

}  // namespace
