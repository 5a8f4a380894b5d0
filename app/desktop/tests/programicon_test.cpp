// The program's icon: every size the windows may ask for is built in, and each shows what
// the desktop entry's SVG icon shows (ImageMagick's rendering of that file is the reference);
// windows hand the window manager the sizes up to 64 pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>

#include "desktop/programicon.h"
#include "support/qt_app.h"

namespace {

TEST(ProgramIcon, EverySizeShowsTheDesktopEntrysIcon) {
  TestApp();
  if (QProcess::execute("convert", {"-version"}) != 0) GTEST_SKIP() << "needs ImageMagick";
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  QTemporaryDir dir;
  const QString svg = QString::fromStdString(SourceDir()) + "/app/desktop/tessaline.svg";
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const QString reference = dir.filePath(QStringLiteral("%1.png").arg(size));
    // Rendered large and scaled down, as a desktop draws a small icon from the SVG.
    ASSERT_EQ(QProcess::execute("convert", {"-background", "none", "-density", "384", svg,
                                            "-resize", QStringLiteral("%1x%1").arg(size),
                                            "PNG32:" + reference}),
              0);
    const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), expected.size());
    int far = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
        far += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
               std::abs(qBlue(a) - qBlue(b)) > 24 || std::abs(qAlpha(a) - qAlpha(b)) > 24;
      }
    EXPECT_LE(far, size * size / 50);  // edges may differ by the renderer's sampling
  }
}

TEST(ProgramIcon, WindowsListTheSizesUpTo64AndEveryRequestIsAnsweredInItsSize) {
  TestApp();
  const QIcon icon = ProgramIcon();
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}));
  for (const int size : {12, 16, 40, 64, 100, 256, 300}) {
    SCOPED_TRACE(size);
    const QSize expected(std::min(size, 256), std::min(size, 256));
    EXPECT_EQ(icon.actualSize(QSize(size, size)), expected);
    EXPECT_EQ(icon.pixmap(size, size).size(), expected);
  }
}

}  // namespace
