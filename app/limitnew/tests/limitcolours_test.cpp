// Limiting colours: the palette bar sizes, the HSV order, the three operations on a
// photo-like image (colours counted by ImageMagick), undo, and the kept background colour.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "colours/colourops.h"
#include "document/p_udbuf.h"
#include "limitnew/limitcolours.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "support/program_setup.h"
#include "undo/undofrm.h"

using rasterkit::Pair;

namespace {

TEST(FastPaletteSize, RoundsToTheBarSteps) {
  const std::array<std::pair<int, int>, 11> table{{{2, 2},
                                                   {7, 8},
                                                   {16, 16},
                                                   {17, 24},
                                                   {20, 24},
                                                   {32, 32},
                                                   {33, 48},
                                                   {40, 48},
                                                   {48, 48},
                                                   {250, 256},
                                                   {256, 256}}};
  for (const auto& [n, size] : table) EXPECT_EQ(FastPaletteSize(n), size) << n;
}

std::vector<uint8_t> Entries(std::initializer_list<uint32_t> rgbs) {
  std::vector<uint8_t> out;
  for (uint32_t c : rgbs)
    for (int shift : {16, 8, 0}) out.push_back(static_cast<uint8_t>(c >> shift));
  return out;
}

// Brighter first: white, grey, black; from entry 1 on, a black key stays in front.
TEST(SortPaletteByHsv, BrightColoursFirstAndTheKeyStays) {
  std::vector<uint8_t> all = Entries({0x000000, 0xFFFFFF, 0x808080});
  SortPaletteByHsv(all.data(), 3, 0);
  EXPECT_EQ(all, Entries({0xFFFFFF, 0x808080, 0x000000}));
  std::vector<uint8_t> keyed = Entries({0x000000, 0x808080, 0xFFFFFF});
  SortPaletteByHsv(keyed.data(), 3, 1);
  EXPECT_EQ(keyed, Entries({0x000000, 0xFFFFFF, 0x808080}));
  // Near colours (within 28 of each other) keep their order.
  std::vector<uint8_t> near = Entries({0x101010, 0x202020, 0x282828});
  SortPaletteByHsv(near.data(), 3, 0);
  EXPECT_EQ(near, Entries({0x101010, 0x202020, 0x282828}));
}

constexpr uint32_t kBackground = 0x204060;  // 0x00RRGGBB

// Stands in for the palette bar (at least 8 cells, a multiple of 4) and runs the real undo.
class LimitColorsTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    program_.settings.UndoDir = config_.path() + "/";
    program_.settings.UndoMem = int64_t{1} << 30;
    program_.settings.UndoDisk = int64_t{1} << 30;
    program_.settings.BgndCol = SwapColorBytes(kBackground);
    program_.settings.PaletteCount = 8;
    cells_.assign(256, 0xABCDEF);
    InstallUndoHistory(program_);
    program_.units.Provide<op::SetPaletteSize>([this](int count, bool) {
      program_.settings.PaletteCount = std::clamp((count + 3) / 4 * 4, 8, 256);
    });
    program_.units.Provide<op::SetPaletteEntry>(
        [this](int index, uint32_t rgb) { cells_.at(static_cast<size_t>(index)) = rgb; });
    program_.units.Provide<op::PaletteColors>([this] {
      return std::vector<int32_t>(cells_.begin(), cells_.begin() + program_.settings.PaletteCount);
    });
    // A photo-like image: smooth gradients, texture and a background band.
    doc_.Alloc(Pair<int>(96, 64));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 96; ++x) {
        const uint32_t r = x * 255 / 95, g = y * 255 / 63, b = (x * 7 + y * 13 + x * y) & 0xFF;
        doc_.At(x, y) = y < 8 ? kBackground : r << 16 | g << 8 | b;
      }
  }
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < doc_.Height(); ++y)
      for (int x = 0; x < doc_.Width(); ++x) out.push_back(doc_.At(x, y));
    return out;
  }
  // The colour count ImageMagick finds in the image, written as a binary PPM.
  int IdentifiedColours() {
    const QString path = config_.filePath(QStringLiteral("limited.ppm"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes =
        QStringLiteral("P6\n%1 %2\n255\n").arg(doc_.Width()).arg(doc_.Height()).toLatin1();
    for (uint32_t p : Pixels())
      for (int shift : {16, 8, 0}) bytes.append(static_cast<char>(p >> shift & 0xFF));
    file.write(bytes);
    file.close();
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"), QStringLiteral("%k"), path});
    EXPECT_TRUE(identify.waitForFinished(-1));
    bool ok = false;
    const int count = QString::fromLatin1(identify.readAllStandardOutput()).trimmed().toInt(&ok);
    EXPECT_TRUE(ok);
    return count;
  }

  QTemporaryDir config_;
  UDBuffer doc_;
  std::vector<uint32_t> cells_;
};

// Operation 2 fills the palette bar (20 colours: 24 cells) with the kept background first
// and leaves the image and its undo list alone.
TEST_F(LimitColorsTest, CreateFastPaletteOnlyTouchesOnlyThePaletteBar) {
  const std::vector<uint32_t> before = Pixels();
  ASSERT_TRUE(LimitColors(program_, doc_, {LimitOperation::CreateFastPaletteOnly, 20, true, true}));
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(doc_.changeCount, 0);
  EXPECT_FALSE(program_.units.Call<op::HasUndoStep>(doc_, false));
  EXPECT_EQ(program_.settings.PaletteCount, 24);
  EXPECT_EQ(cells_[0], kBackground);
  EXPECT_EQ(std::count(cells_.begin(), cells_.begin() + 24, 0xABCDEF), 0);
}

// Operation 0 at 16 colours, with and without dithering and the kept background: at most
// 16 colours, the background band untouched, and one undo step bringing the photo back.
TEST_F(LimitColorsTest, PutColorsReducesThePhotoAndUndoRestoresIt) {
  if (QProcess::execute(QStringLiteral("identify"), {QStringLiteral("-version")}) != 0)
    GTEST_SKIP() << "ImageMagick's identify is not installed";
  const std::vector<uint32_t> before = Pixels();
  ASSERT_GT(IdentifiedColours(), 1000);
  for (bool dither : {false, true})
    for (bool keep : {false, true}) {
      SCOPED_TRACE(testing::Message() << "dither " << dither << " keep " << keep);
      ASSERT_TRUE(
          LimitColors(program_, doc_, {LimitOperation::PutColorsToFastPalette, 16, dither, keep}));
      EXPECT_LE(IdentifiedColours(), 16);
      EXPECT_GE(IdentifiedColours(), 8);
      EXPECT_EQ(program_.settings.PaletteCount, 16);
      EXPECT_EQ(doc_.changeCount, 1);
      if (keep) {
        EXPECT_EQ(cells_[0], kBackground);
        for (int x = 0; x < doc_.Width(); ++x) EXPECT_EQ(doc_.At(x, 0) & 0xFFFFFF, kBackground);
      }
      UndoStep(doc_, true);
      EXPECT_EQ(Pixels(), before);
      EXPECT_EQ(doc_.changeCount, 0);
    }
}

// Operation 1 with a limit above the palette bar's 8 colours uses only those 8: no black
// from the unused entries.
TEST_F(LimitColorsTest, UseFastPaletteTakesOnlyTheBarsColours) {
  const std::array<uint32_t, 8> bar{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00,
                                    0xFF00FF, 0x00FFFF, 0xFFFFFF, 0x808080};
  std::copy(bar.begin(), bar.end(), cells_.begin());
  for (bool dither : {false, true}) {
    ASSERT_TRUE(LimitColors(program_, doc_, {LimitOperation::UseFastPalette, 256, dither, false}));
    std::set<uint32_t> used;
    for (uint32_t p : Pixels()) used.insert(p & 0xFFFFFF);
    for (uint32_t c : used)
      EXPECT_NE(std::find(bar.begin(), bar.end(), c), bar.end()) << std::hex << c;
    EXPECT_GE(used.size(), 4u);
    EXPECT_TRUE(program_.units.Call<op::HasUndoStep>(doc_, false));
    UndoStep(doc_, true);
  }
}

}  // namespace
