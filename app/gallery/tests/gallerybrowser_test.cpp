// A gallery of images whose names mean something in URLs and HTML, opened in a real
// browser (headless Chromium): every link and source leads to an existing file, each
// name shows as text, nothing in a name becomes an element, and the thumbnails are drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "gallery/tests/gallery_fixture.h"
#include "shell/program.h"
#include "support/qt_app.h"
#include "support/program_setup.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

const QStringList kNames = {
    QStringLiteral("a\"><script>alert(1)<script>.png"),
    QStringLiteral("b&c.png"),
    QStringLiteral("#frag.png"),
    QStringLiteral("100%.png"),
    QStringLiteral("what?.gif"),
    QStringLiteral("with space.png"),
    QStringLiteral("\u00dcn\u00efc\u00f8d\u00e9.png"),
    QStringLiteral("javascript:alert(1).png"),
    QStringLiteral("photo.bmp"),
    QStringLiteral("photo.png"),
    QStringLiteral("it's.png"),
    QStringLiteral("<b>bold.png"),
};

class Chromium {
 public:
  explicit Chromium(const QString& profile) : profile_(profile) {
    program_ = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  }
  bool Present() const { return !program_.isEmpty(); }
  // The page's document as the browser built it.
  QString Dom(const QString& page) const {
    return QString::fromUtf8(Run({QStringLiteral("--dump-dom"), Url(page)}));
  }
  // A picture of the page as the browser draws it.
  QImage Screenshot(const QString& page, const QString& png) const {
    Run({QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=700,560"),
         QStringLiteral("--hide-scrollbars"), Url(page)});
    return QImage(png);
  }

 private:
  static QString Url(const QString& page) {
    return QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded);
  }
  QByteArray Run(QStringList arguments) const {
    arguments.prepend(QStringLiteral("--user-data-dir=") + profile_);
    arguments.prepend(QStringLiteral("--no-first-run"));
    arguments.prepend(QStringLiteral("--disable-gpu"));
    arguments.prepend(QStringLiteral("--no-sandbox"));
    arguments.prepend(QStringLiteral("--headless"));
    QProcess process;
    process.start(program_, arguments);
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
  }
  QString program_, profile_;
};

QString DecodeEntities(QString text) {
  return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
      .replace(QLatin1String("&gt;"), QLatin1String(">"))
      .replace(QLatin1String("&quot;"), QLatin1String("\""))
      .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

class GalleryInBrowser : public GalleryFolder {};

TEST_F(GalleryInBrowser, HostileNamesGiveWorkingLinksAndNoElements) {
  Chromium browser(Path(QStringLiteral("profile")));
  if (!browser.Present()) GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  for (const QString& name : kNames) WriteImage(Source(name), 160, 120, 0xFF0000);
  ASSERT_EQ(::mkfifo(QFile::encodeName(Source(QStringLiteral("fifo.png"))).constData(), 0600), 0);

  GallerySettings s = Defaults();
  s.pageWidth = 3 * 140;
  s.limitRows = true;
  s.rowLimit = 2;
  s.subfolder = QStringLiteral("img #%?&");
  s.baseName = QStringLiteral("pa ge#");
  s.previous = s.next = true;
  s.previousImage = BuiltProgramDir() + QStringLiteral("previmage.gif");
  s.nextImage = BuiltProgramDir() + QStringLiteral("nextimage.gif");
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built) << host.reports.join(',').toStdString();

  const QRegularExpression link(QStringLiteral(R"re(\b(?:href|src)="([^"]*)")re"));
  // Nothing but unreserved characters, folder slashes and percent escapes: no scheme, no
  // query, no fragment.
  const QRegularExpression encoded(QStringLiteral(R"(^(?:[A-Za-z0-9._~/-]|%[0-9A-F]{2})+$)"));
  const QRegularExpression cellText(QStringLiteral(R"(<td>([^<]+)</td>)"));
  QSet<QString> shownNames;
  for (int n = 1; n <= 2; ++n) {
    const QString page = Path(QStringLiteral("out/pa ge#%1.htm").arg(n));
    SCOPED_TRACE(page.toStdString());
    const QString dom = browser.Dom(page);
    ASSERT_TRUE(dom.contains(QLatin1String("<table"))) << dom.toStdString();
    // Six images and the one navigation image to the other page, each a link.
    EXPECT_EQ(dom.count(QLatin1String("<img ")), 7);
    EXPECT_EQ(dom.count(QLatin1String("<a ")), 7);
    for (const char* foreign : {"<script", "<b>", "<b "})
      EXPECT_FALSE(dom.contains(QLatin1String(foreign))) << foreign;
    int links = 0;
    for (const auto& m : link.globalMatch(dom)) {
      const QString url = DecodeEntities(m.captured(1));
      const QString file = QUrl::fromPercentEncoding(url.toUtf8());
      EXPECT_TRUE(encoded.match(url).hasMatch()) << url.toStdString();
      EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("out/")) + file)) << file.toStdString();
      ++links;
    }
    EXPECT_EQ(links, 14);
    for (const auto& m : cellText.globalMatch(dom)) shownNames << DecodeEntities(m.captured(1));
  }
  EXPECT_EQ(shownNames, QSet<QString>(kNames.begin(), kNames.end()));

  // The thumbnails and the navigation image are drawn: six red boxes and a blue button.
  const QImage shot =
      browser.Screenshot(Path(QStringLiteral("out/pa ge#1.htm")), Path(QStringLiteral("page.png")));
  ASSERT_FALSE(shot.isNull());
  int red = 0, blue = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 220 && c.green() < 40 && c.blue() < 40) ++red;
      if (c.red() < 80 && c.green() > 90 && c.green() < 130 && c.blue() > 140) ++blue;
    }
  EXPECT_GT(red, 6 * 120 * 90 * 9 / 10);
  EXPECT_GT(blue, 56 * 32 / 2);
}

}  // namespace
