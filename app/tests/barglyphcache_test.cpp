// The function bar's glyphs kept between runs: drawn once, read back on the next start with
// the same pixels in every size and form, drawn again when the style changes, the file is
// damaged or a size larger than the bar's is asked for.
#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>

#include "support/qt_app.h"
#include "window/barglyphcache.h"

namespace {

constexpr int kGlyphs = 3, kShown = 24;

// Glyph index in 16, 32 and 128 pixels, each picture its own colour with a transparent
// corner, so that which picture an icon picks shows in its pixels.
GlyphPictures TestGlyph(int index) {
  GlyphPictures pictures;
  for (const int size : {16, 32, 128}) {
    QImage normal(size, size, QImage::Format_ARGB32_Premultiplied);
    normal.fill(QColor(40 * index, size, 255 - size));
    QPainter(&normal).fillRect(0, 0, size / 4, size / 4, Qt::transparent);
    QImage disabled = normal.convertToFormat(QImage::Format_ARGB32);
    disabled.fill(QColor(0, 0, 0, 20 + index + size));
    pictures.push_back({normal, disabled});
  }
  return pictures;
}

class Drawn {
 public:
  std::vector<QIcon> Icons(const QString& file, const QString& style) {
    return CachedBarGlyphs(file, style, kShown, kGlyphs, [this](int index) {
      made_.push_back(index);
      return TestGlyph(index);
    });
  }
  std::vector<int> TakeMade() { return std::exchange(made_, {}); }

 private:
  std::vector<int> made_;
};

QImage Shown(const QIcon& icon, int size, QIcon::Mode mode) {
  return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Every glyph shows what its icon drawn directly shows, in the bar's sizes and a larger one.
void ExpectDirectPixels(const std::vector<QIcon>& icons) {
  ASSERT_EQ(icons.size(), size_t(kGlyphs));
  for (int i = 0; i < kGlyphs; ++i) {
    const QIcon direct = GlyphIcon(TestGlyph(i));
    EXPECT_EQ(icons[i].availableSizes(), direct.availableSizes());
    EXPECT_EQ(icons[i].availableSizes(QIcon::Disabled), direct.availableSizes(QIcon::Disabled));
    for (const int size : {12, 16, 20, 24, 40, 128})
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        SCOPED_TRACE(testing::Message() << "glyph " << i << " size " << size << " mode " << mode);
        EXPECT_EQ(icons[i].actualSize(QSize(size, size), mode),
                  direct.actualSize(QSize(size, size), mode));
        EXPECT_EQ(Shown(icons[i], size, mode), Shown(direct, size, mode));
      }
  }
}

class BarGlyphCacheTest : public ::testing::Test {
 protected:
  BarGlyphCacheTest() { TestApp(); }

  QTemporaryDir dir_;
  const QString file = dir_.filePath(QStringLiteral("cache/qob/barglyphs.cache"));
  Drawn drawn;
};

TEST_F(BarGlyphCacheTest, DrawnOnceThenReadWithTheSamePixels) {
  ExpectDirectPixels(drawn.Icons(file, QStringLiteral("fusion")));
  EXPECT_EQ(drawn.TakeMade(), (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(QFile::exists(file));

  const std::vector<QIcon> read = drawn.Icons(file, QStringLiteral("fusion"));
  for (const QIcon& icon : read)
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) Shown(icon, kShown, mode);
  EXPECT_TRUE(drawn.TakeMade().empty()) << "the bar's sizes come from the file";
  ExpectDirectPixels(read);
  // The sizes above the bar's (40 and 128 above) drew each glyph again, once.
  EXPECT_EQ(drawn.TakeMade(), (std::vector<int>{0, 1, 2}));
}

TEST_F(BarGlyphCacheTest, AnotherStyleDrawsAgainAndTheFileKeepsTheLast) {
  drawn.Icons(file, QStringLiteral("fusion"));
  drawn.Icons(file, QStringLiteral("windows"));
  EXPECT_EQ(drawn.TakeMade().size(), size_t(2 * kGlyphs));
  drawn.Icons(file, QStringLiteral("windows"));
  EXPECT_TRUE(drawn.TakeMade().empty());
  drawn.Icons(file, QStringLiteral("fusion"));
  EXPECT_EQ(drawn.TakeMade().size(), size_t(kGlyphs));
}

TEST_F(BarGlyphCacheTest, ADamagedFileIsDrawnAgainAndReplaced) {
  drawn.Icons(file, QStringLiteral("fusion"));
  drawn.TakeMade();
  QFile original(file);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  const QByteArray good = original.readAll();
  original.close();

  QByteArray flipped = good;
  flipped[flipped.size() / 2] = char(~flipped[flipped.size() / 2]);
  const struct {
    const char* what;
    QByteArray bytes;
  } kDamaged[] = {
      {"empty", QByteArray()},
      {"cut in the key", good.left(20)},
      {"cut in a picture", good.left(good.size() / 2)},
      {"one byte short", good.left(good.size() - 1)},
      {"one byte more", good + '\0'},
      {"garbage", QByteArray(good.size(), '\xff')},
      {"a byte changed", flipped},
  };
  for (const auto& damaged : kDamaged) {
    SCOPED_TRACE(damaged.what);
    QFile target(file);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
    target.write(damaged.bytes);
    target.close();
    ExpectDirectPixels(drawn.Icons(file, QStringLiteral("fusion")));
    EXPECT_EQ(drawn.TakeMade().size(), size_t(kGlyphs));
    drawn.Icons(file, QStringLiteral("fusion"));
    EXPECT_TRUE(drawn.TakeMade().empty()) << "the file was written anew";
  }
}

TEST_F(BarGlyphCacheTest, AFileThatCannotBeWrittenOnlyCostsTheDrawing) {
  QFile blocker(dir_.filePath(QStringLiteral("not-a-folder")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const QString blocked = dir_.filePath(QStringLiteral("not-a-folder/barglyphs.cache"));
  ExpectDirectPixels(drawn.Icons(blocked, QStringLiteral("fusion")));
  drawn.TakeMade();
  drawn.Icons(blocked, QStringLiteral("fusion"));
  EXPECT_EQ(drawn.TakeMade().size(), size_t(kGlyphs));
}

}  // namespace
